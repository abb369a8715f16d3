"use strict";
// The replay page's rules (src/replay/assets/rules.js) under node, against the
// rules engine: the same games and moves, and every wave's marks, points and
// board compared with those that glimmo_replay_engine_waves prints. Both of the
// page's ways through a cascade are checked: the one keeping every wave (to show
// a turn) and the one keeping only the end (to re-play up to a turn).
//
// Paths come from the environment (CTest sets them): GLIMMO_ENGINE_WAVES,
// GLIMMO_SOURCE_DIR.

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vm = require("node:vm");

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(name + " is not set");
  return value;
};
const engineWaves = env("GLIMMO_ENGINE_WAVES");
const source = env("GLIMMO_SOURCE_DIR");

// The file as the page runs it: a strict script whose top-level names its
// later files see.
function loadRules() {
  const file = path.join(source, "src", "replay", "assets", "rules.js");
  return vm.runInNewContext('"use strict";\n' + fs.readFileSync(file, "utf8") + "\nrules;", {}, { filename: file });
}
const rules = loadRules();

const KEPT_WAVES = 1000;       // the waves the page keeps of one move, as the engine's account
const MAX_WAVES = 1000000;     // the judge's bound on one cascade
const DEALT = 256;             // the colours of a refill line that can be dealt

// The board and the refill lines (cut as the page's data cuts them) of a game file.
function readGame(file) {
  const lines = fs.readFileSync(file, "latin1").split(/\r?\n/);
  const digits = (line) => Uint8Array.from(line, (ch) => ch.charCodeAt(0) - 48);
  return { board: digits(lines.slice(0, 8).join("")),
           refill: lines.slice(8, 16).map((line) => digits(line.slice(0, DEALT))) };
}

// A small deterministic generator, so that a failure can be played again.
function generator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return (state >>> 8) % n;
  };
}

// A game file of `colours` colours, its board without a triple, its refill lines
// of the given lengths.
function writeGame(file, seed, colours, lengths) {
  const random = generator(seed);
  const board = new Uint8Array(rules.CELLS);
  for (let i = 0; i < rules.CELLS; ++i) {
    // a colour that makes no triple with the two cells before it in its row or column
    const row = i % 8 >= 2 && board[i - 1] === board[i - 2] ? board[i - 1] : 0;
    const column = i >= 16 && board[i - 8] === board[i - 16] ? board[i - 8] : 0;
    do board[i] = 1 + random(colours); while (board[i] === row || board[i] === column);
  }
  assert.equal(rules.markTriples(board, new Uint32Array(rules.CELLS)), 0);
  const lines = [];
  for (let r = 0; r < 8; ++r) lines.push(Array.from(board.subarray(r * 8, r * 8 + 8)).join(""));
  for (const length of lengths) {
    let line = "";
    for (let i = 0; i < length; ++i) line += String(1 + random(colours));
    lines.push(line);
  }
  fs.writeFileSync(file, lines.join("\r\n") + "\r\n");
  return file;
}

// Moves chosen on the page's own rules: at each turn the first exchange of two
// neighbours that makes a triple, searched from a place the generator picks.
// Stops at `count` moves, or where no move makes a triple (then marked stuck).
function chooseMoves(game, count, seed) {
  const random = generator(seed);
  const board = Uint8Array.from(game.board);
  const cursors = new Uint8Array(rules.SIZE);
  const marks = new Uint32Array(rules.CELLS);
  const moves = [];
  const neighbours = [];
  for (let i = 0; i < rules.CELLS; ++i) {
    if (i % rules.SIZE + 1 < rules.SIZE) neighbours.push({ cell1: i, cell2: i + 1 });
    if (i + rules.SIZE < rules.CELLS) neighbours.push({ cell1: i, cell2: i + rules.SIZE });
  }
  while (moves.length < count) {
    const from = random(neighbours.length);
    let chosen = null;
    for (let k = 0; k < neighbours.length && !chosen; ++k) {
      const move = neighbours[(from + k) % neighbours.length];
      rules.exchange(board, move);
      if (rules.markTriples(board, marks) > 0) chosen = move;
      rules.exchange(board, move);
    }
    if (!chosen) { moves.stuck = true; break; }
    moves.push(chosen);
    rules.exchange(board, chosen);
    if (rules.cascade(board, cursors, game.refill, KEPT_WAVES).cut) break;
  }
  return moves;
}

// A move as the record writes it: column and row of each cell, counted from 1.
const moveLine = (move) => [move.cell1, move.cell2].map((i) => (i % 8 + 1) + " " + (Math.floor(i / 8) + 1)).join(" ");
const text = (cells) => Array.from(cells).join("");

function engineAccount(gameFile, moves) {
  const out = execFileSync(engineWaves, [gameFile], { input: moves.map(moveLine).join("\n") + "\n",
                                                      encoding: "utf8", maxBuffer: 1 << 28 });
  return out.trim() === "" ? [] : out.trim().split("\n").map((line) => JSON.parse(line));
}

// Plays the moves both ways on the page's rules and compares each with the
// engine's account; returns the number of waves seen.
function compareWithEngine(gameFile, moves) {
  const game = readGame(gameFile);
  const engine = engineAccount(gameFile, moves);
  assert.equal(engine.length, moves.length, "the engine played every move");
  const shown = { board: Uint8Array.from(game.board), cursors: new Uint8Array(rules.SIZE) };
  const fast = { board: Uint8Array.from(game.board), cursors: new Uint8Array(rules.SIZE) };
  let waveCount = 0;
  engine.forEach((expected, m) => {
    const where = "move " + (m + 1) + " (" + moveLine(moves[m]) + ")";
    assert.equal(text(shown.board), expected.shown, where + ": the board shown");
    rules.exchange(shown.board, moves[m]);
    assert.equal(text(shown.board), expected.exchanged, where + ": after the exchange");
    const waves = [];
    const kept = rules.cascade(shown.board, shown.cursors, game.refill, KEPT_WAVES, (wave) => waves.push(wave));
    assert.equal(waves.length, expected.waves.length, where + ": waves");
    waves.forEach((wave, k) => {
      const theirs = expected.waves[k];
      const at = where + ", wave " + (k + 1);
      assert.equal(wave.marks.join(","), theirs.marks.join(","), at + ": marks");
      assert.equal(wave.points, theirs.points, at + ": points");
      assert.equal(text(wave.after), theirs.after, at + ": board after");
      assert.equal(text(wave.before), k === 0 ? expected.exchanged : expected.waves[k - 1].after, at + ": board before");
    });
    assert.equal(kept.points, waves.reduce((sum, wave) => sum + wave.points, 0), where + ": the move's points");
    assert.equal(kept.cut, waves.length === KEPT_WAVES, where + ": cut");
    waveCount += waves.length;
    if (!kept.cut) {
      rules.exchange(fast.board, moves[m]);
      const played = rules.cascade(fast.board, fast.cursors, game.refill, MAX_WAVES);
      assert.deepEqual([played.points, played.cut], [kept.points, false], where + ": re-played");
      assert.equal(text(fast.board), text(shown.board), where + ": re-played board");
      assert.equal(text(fast.cursors), text(shown.cursors), where + ": re-played cursors");
    }
  });
  return waveCount;
}

let scratch;
before(() => { scratch = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_page_rules_")); });
after(() => { if (scratch) fs.rmSync(scratch, { recursive: true, force: true }); });

describe("the page's waves are the rules engine's", () => {
  const games = path.join(source, "examples", "games");
  const cases = [
    ["example.txt", () => path.join(games, "example.txt"), 50],
    ["cascade.txt", () => path.join(games, "cascade.txt"), 200],
    ["four_colours.txt (refill lines of 256)", () => path.join(source, "tests", "replay", "games", "four_colours.txt"), 600],
    // four colours: long cascades; lines of 8 and 9 wrap early, those past 256
    // colours wrap at the cursor's byte
    ["a generated game, short and long refill lines", () => writeGame(path.join(scratch, "mixed.txt"), 7, 4,
                                                                         [8, 9, 300, 255, 256, 1000, 17, 64]), 400],
    ["a generated game of six colours", () => writeGame(path.join(scratch, "six.txt"), 2026, 6,
                                                          [8, 8, 8, 8, 8, 8, 8, 8]), 300],
    ["a generated game of three colours", () => writeGame(path.join(scratch, "three.txt"), 11, 3,
                                                            [31, 257, 8, 12, 600, 256, 40, 99]), 300],
  ];
  for (const [name, gameFile, count] of cases) {
    it(name, () => {
      const file = gameFile();
      const moves = chooseMoves(readGame(file), count, count);
      assert.ok(moves.length === count || (moves.stuck && moves.length > 0), "moves found: " + moves.length);
      assert.ok(compareWithEngine(file, moves) >= moves.length);
    });
  }

  it("an endless cascade: its first waves, then cut", () => {
    const file = path.join(source, "tests", "e2e", "games", "endless_cascade.txt");
    const moves = [{ cell1: 58, cell2: 59 }];  // 3 8 4 8
    assert.equal(compareWithEngine(file, moves), KEPT_WAVES);
    const game = readGame(file);
    const board = Uint8Array.from(game.board);
    rules.exchange(board, moves[0]);
    assert.equal(rules.cascade(board, new Uint8Array(rules.SIZE), game.refill, 5000).cut, true);
  });
});
