"use strict";
// The replay page in headless Chromium: real games played by the built judge,
// pages written by the built `glimmo replay`, and what the page draws compared
// with the record and with the rules engine's own waves.
//
// Paths come from the environment (CTest sets them): GLIMMO, GLIMMO_JUDGE,
// GLIMMO_GREEDY_PLAYER, GLIMMO_ENGINE_WAVES, GLIMMO_SOURCE_DIR, GLIMMO_OUTPUT_DIR.

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(name + " is not set");
  return value;
};
const glimmo = env("GLIMMO");
const judge = env("GLIMMO_JUDGE");
const greedy = env("GLIMMO_GREEDY_PLAYER");
const engineWaves = env("GLIMMO_ENGINE_WAVES");
const source = env("GLIMMO_SOURCE_DIR");
const outputDir = env("GLIMMO_OUTPUT_DIR");

const games = path.join(source, "examples", "games");
const listPlayer = path.join(source, "tests", "e2e", "players", "list.sh");
const firstScoring = path.join(source, "examples", "players", "first_scoring.sh");
const quote = (text) => "'" + text.replace(/'/g, "'\\''") + "'";
const listOf = (...answers) => "sh " + quote(listPlayer) + " " + answers.map(quote).join(" ");

// The judge's end message, then its English gloss.
const END = {
  "moves-used-up": "Hra byla ukoncena po vycerpani poctu tahu." +
    " (English: The game ended: the moves were used up.)",
  "no-valid-move": "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy." +
    " (English: The game ended because no valid moves are left.)",
  "scored-nothing": "Hra byla ukoncena z duvodu chyby: Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!" +
    " (English: The game ended because of an error: The chosen move makes no triple of one colour in a line!)",
  "endless-cascade": "Hra byla ukoncena z duvodu chyby: Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!" +
    " (English: The game ended because of an error: Working out the move did not end even after 1000000 waves!)",
};

// ---- games and records -----------------------------------------------------------
let scratch;

// The record as the test reads it: 12 lines per turn, the last one cut short.
function readRecord(file) {
  const lines = fs.readFileSync(file, "latin1").split("\r\n");
  if (lines[lines.length - 1] === "") lines.pop();
  const turns = [];
  for (let at = 0; at < lines.length; at += 12) {
    const turn = { number: turns.length + 1, remaining: Number(lines[at].split(": ")[1]),
                   board: lines.slice(at + 1, at + 9).join("") };
    if (at + 9 < lines.length) turn.runTime = /za (\d+)ms$/.exec(lines[at + 9])[1];
    if (at + 10 < lines.length) turn.move = lines[at + 10].split(": ")[1];
    if (at + 11 < lines.length) {
      const m = /: (\d+), pocet bodu celkem: (\d+)$/.exec(lines[at + 11]);
      turn.points = Number(m[1]);
      turn.total = Number(m[2]);
    }
    turns.push(turn);
  }
  return turns;
}

// Plays a game with the judge in a directory of its own and writes its page.
function play(name, gameFile, moves, player, options = {}) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  fs.copyFileSync(gameFile, path.join(dir, "hra.txt"));
  execFileSync(judge, ["hra.txt", String(moves), player], { cwd: dir, stdio: "pipe" });
  if (options.cutRecordAt) {
    const record = fs.readFileSync(path.join(dir, "zaznam.txt"), "latin1").split("\r\n");
    fs.writeFileSync(path.join(dir, "zaznam.txt"), record.slice(0, options.cutRecordAt).join("\r\n") + "\r\n", "latin1");
  }
  const recordName = options.recordName || "zaznam.txt";
  if (recordName !== "zaznam.txt") fs.renameSync(path.join(dir, "zaznam.txt"), path.join(dir, recordName));
  const args = ["replay", "hra.txt", recordName, "-o", "replay.html"];
  if (options.title !== undefined) args.push("--title", options.title);
  const printed = execFileSync(glimmo, args, { cwd: dir, encoding: "utf8" });
  assert.equal(printed, "replay.html\n");
  return { name, dir, url: "file://" + path.join(dir, "replay.html"),
           turns: readRecord(path.join(dir, recordName)), gameFile: path.join(dir, "hra.txt"), ...options };
}

function engineAccount(game) {
  const moves = game.turns.filter((t) => t.move).map((t) => t.move).join("\n") + "\n";
  const out = execFileSync(engineWaves, [game.gameFile], { input: moves, encoding: "utf8", maxBuffer: 1 << 28 });
  return out.trim() === "" ? [] : out.trim().split("\n").map((line) => JSON.parse(line));
}

// ---- the browser -----------------------------------------------------------------
let context;
let profile;
const requests = [];
const problems = [];

async function openPage(url) {
  const page = await context.newPage();
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(url);
  await page.waitForSelector("html[data-ready]");
  return page;
}

async function shown(page) {
  return page.evaluate(() => {
    const cells = Array.from(document.querySelectorAll("#board > [data-row]"));
    const ordered = cells.slice().sort((a, b) => (a.dataset.row - b.dataset.row) || (a.dataset.col - b.dataset.col));
    return {
      count: cells.length,
      board: ordered.map((cell) => cell.dataset.colour).join(""),
      marked: ordered.map((cell) => (cell.hasAttribute("data-mark") ? "1" : "0")).join(""),
      turn: document.getElementById("turn").textContent,
      total: document.getElementById("total").textContent,
      hash: location.hash,
    };
  });
}
async function settled(page) {
  await page.waitForSelector("#board[data-phase=settled]");
}

const gamesPlayed = {};

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_replay_browser_"));
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_replay_profile_"));
  const cascade = path.join(games, "cascade.txt");
  gamesPlayed.example = play("example", path.join(games, "example.txt"), 3, "sh " + quote(firstScoring));
  gamesPlayed.noTurn = play("no_turn", path.join(games, "no_valid_move.txt"), 5, "true");
  gamesPlayed.cascade = play("cascade", cascade, 30, quote(greedy));
  const generated = path.join(scratch, "generated.txt");
  fs.writeFileSync(generated, execFileSync(glimmo, ["gen", "--seed", "2026"]));
  gamesPlayed.generated = play("generated", generated, 300, quote(greedy));
  gamesPlayed.long = play("long", path.join(source, "tests", "replay", "games", "four_colours.txt"), 600, quote(greedy));
  gamesPlayed.scoredNothing = play("scored_nothing", cascade, 5, listOf("3 8 4 8", "1 1 1 1"));
  gamesPlayed.noMove = play("no_move", cascade, 5, listOf("3 8 4 8", "-"));
  gamesPlayed.timeLimit = play("time_limit", cascade, 30, quote(greedy), { cutRecordAt: 4 * 12 + 9 });
  gamesPlayed.endless = play("endless", path.join(source, "tests", "e2e", "games", "endless_cascade.txt"), 2, listOf("3 8 4 8"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1000, height: 1150 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  if (context) await context.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

describe("turns opened by address show the record's board", () => {
  const cases = [
    ["example", "no-valid-move", [1]],
    ["cascade", "moves-used-up", [1, 2, 15, 30]],
    ["long", "moves-used-up", [1, 2, 255, 256, 257, 258, 513, 599, 600]],
    ["generated", null, []],
    ["scoredNothing", "scored-nothing", [1, 2]],
    ["noMove", "no-move", [1, 2]],
    ["timeLimit", "time-limit", [1, 4, 5]],
    ["endless", "endless-cascade", [1]],
  ];
  for (const [name, ending, samples] of cases) {
    it(name + " (" + (ending || "any ending") + ")", async () => {
      const game = gamesPlayed[name];
      const last = game.turns[game.turns.length - 1];
      for (const n of [1, Math.ceil(last.number / 2), last.number]) {  // first, middle, last too
        if (!samples.includes(n)) samples.push(n);
      }
      const page = await openPage(game.url + "#turn=" + samples[0]);
      for (const [i, n] of samples.entries()) {
        if (i > 0) {
          await page.goto(game.url + "#turn=" + n);
          await page.waitForSelector("html[data-ready]");
        }
        const view = await shown(page);
        const turn = game.turns[n - 1];
        const totalBefore = n === 1 ? 0 : game.turns[n - 2].total;
        assert.equal(view.count, 64);
        assert.deepEqual([view.turn, view.board, view.total, view.hash],
                         [String(n), turn.board, String(totalBefore), "#turn=" + n], "turn " + n);
      }
      const facts = await page.evaluate(() => ({
        ending: document.getElementById("ending").textContent,
        ended: window.glimmoReplay.turn(window.glimmoReplay.turnCount),
      }));
      if (END[ending]) assert.equal(facts.ending, END[ending]);
      else if (ending) assert.match(facts.ending, /^Hra byla ukoncena z duvodu chyby: /);
      else assert.match(facts.ending, /^Hra byla ukoncena/);
      if (last.total !== undefined) {
        await page.keyboard.press("End");
        await settled(page);
        assert.equal((await shown(page)).total, String(last.total), "the total after the last move");
      }
      await page.close();
    });
  }

  it("a game without a turn shows its starting board", async () => {
    const page = await openPage(gamesPlayed.noTurn.url + "#turn=3");
    const view = await shown(page);
    const start = fs.readFileSync(path.join(games, "no_valid_move.txt"), "latin1").split(/\r?\n/).slice(0, 8).join("");
    assert.deepEqual([view.turn, view.board, view.total], ["0", start, "0"]);
    assert.equal(await page.textContent("#ending"), END["no-valid-move"]);
    await page.close();
  });
});

describe("the page's cascades are the rules engine's", () => {
  it("cascade.txt's first move, cell by cell, wave by wave", async () => {
    const game = gamesPlayed.cascade;
    const engine = engineAccount(game)[0];
    assert.equal(engine.waves.length, 2);
    const page = await openPage(game.url + "#turn=1&wave=0");
    let view = await shown(page);
    assert.equal(view.board, engine.exchanged);
    assert.equal(view.marked, engine.waves[0].marks.map((m) => (m > 0 ? "1" : "0")).join(""));
    for (let k = 1; k <= engine.waves.length; ++k) {
      await page.goto(game.url + "#turn=1&wave=" + k);
      await page.waitForSelector("html[data-ready]");
      view = await shown(page);
      const next = engine.waves[k];
      assert.equal(view.board, engine.waves[k - 1].after, "after wave " + k);
      assert.equal(view.marked, next ? next.marks.map((m) => (m > 0 ? "1" : "0")).join("") : "0".repeat(64));
      assert.equal(view.total, String(engine.waves.slice(0, k).reduce((s, w) => s + w.points, 0)));
    }
    await page.close();
  });

  it("an endless cascade shows the waves that the engine keeps, and says so", async () => {
    const kept = engineAccount(gamesPlayed.endless)[0].waves.length;
    const page = await openPage(gamesPlayed.endless.url + "#turn=1&wave=0");
    assert.equal(await page.textContent("#note"), "The cascade does not end; only its first " + kept + " waves are shown.");
    await page.close();
  });

  for (const name of ["cascade", "generated", "long", "scoredNothing", "endless"]) {
    it("every move of " + name, async () => {
      const game = gamesPlayed[name];
      const engine = engineAccount(game);
      const page = await openPage(game.url);
      const differences = await page.evaluate((expected) => {
        const found = [];
        const text = (cells) => cells.join("");
        expected.forEach((move, i) => {
          const d = window.glimmoReplay.turn(i + 1);
          const same = text(d.shown) === move.shown && text(d.exchanged) === move.exchanged &&
            d.waves.length === move.waves.length &&
            d.waves.every((w, k) => w.points === move.waves[k].points && text(w.after) === move.waves[k].after &&
                                    w.marks.join(",") === move.waves[k].marks.join(","));
          if (!same) found.push(i + 1);
        });
        return found;
      }, engine);
      assert.deepEqual(differences, []);
      assert.ok(engine.length >= 1);
      await page.close();
    });
  }
});

describe("controls", () => {
  it("keys and buttons move turn and wave; the address follows", async () => {
    const page = await openPage(gamesPlayed.cascade.url);
    const at = async () => { await settled(page); const v = await shown(page); return v.hash; };
    assert.equal(await at(), "#turn=1");
    const steps = [
      ["key", "ArrowRight", "#turn=2"],
      ["key", "ArrowRight", "#turn=3"],
      ["key", "ArrowLeft", "#turn=2"],
      ["key", "Home", "#turn=1"],
      ["key", "Shift+ArrowRight", "#turn=1&wave=0"],
      ["key", "Shift+ArrowRight", "#turn=1&wave=1"],
      ["key", "Shift+ArrowRight", "#turn=1&wave=2"],
      ["key", "Shift+ArrowRight", "#turn=2"],
      ["key", "Shift+ArrowLeft", "#turn=1&wave=2"],
      ["key", "Shift+ArrowLeft", "#turn=1&wave=1"],
      ["key", "End", "#turn=30&wave=" + engineAccount(gamesPlayed.cascade)[29].waves.length],
      ["button", "#first", "#turn=1"],
      ["button", "#next-turn", "#turn=2"],
      ["button", "#next-wave", "#turn=2&wave=0"],
      ["button", "#prev-wave", "#turn=2"],
      ["button", "#prev-turn", "#turn=1"],
      ["button", "#last", "#turn=30&wave=" + engineAccount(gamesPlayed.cascade)[29].waves.length],
    ];
    for (const [kind, what, hash] of steps) {
      if (kind === "key") await page.keyboard.press(what);
      else await page.click(what);
      assert.equal(await at(), hash, kind + " " + what);
    }
    // the slider
    await page.$eval("#slider", (slider) => {
      slider.value = "17";
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    });
    assert.equal(await at(), "#turn=17");
    assert.equal(await page.textContent("#turn"), "17");
    // play runs on by itself, Space pauses it
    await page.selectOption("#speed", "64");
    await page.keyboard.press("Home");
    await page.locator("body").focus();
    await page.keyboard.press("Space");
    await page.waitForFunction(() => Number(document.getElementById("turn").textContent) >= 3);
    await page.keyboard.press("Space");
    await settled(page);
    const paused = await shown(page);
    await page.waitForTimeout(300);
    assert.deepEqual(await shown(page), paused, "paused");
    // an address typed in moves the view
    await page.evaluate(() => { location.hash = "#turn=9&wave=1"; });
    await page.waitForFunction(() => document.getElementById("turn").textContent === "9");
    assert.equal((await shown(page)).board, engineAccount(gamesPlayed.cascade)[8].waves[0].after);
    // a click on the chart goes to that turn
    const box = await page.locator("#chart").boundingBox();
    await page.mouse.click(box.x + box.width * (19.5 / 30), box.y + box.height / 2);
    assert.equal(await at(), "#turn=20");
    await page.close();
  });
});

describe("a newcomer's first view, 1280x900", () => {
  async function firstView(url) {
    const page = await openPage(url);
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.evaluate(() => window.scrollTo(0, 0));
    return page;
  }
  const inView = (box) => box && box.x >= 0 && box.y >= 0 && box.x + box.width <= 1280 && box.y + box.height <= 900;

  it("shows the board, its numbers, the stones and the keys without scrolling", async () => {
    const page = await firstView(gamesPlayed.cascade.url);
    for (const what of ["#board", ".col-numbers", ".row-numbers", "#legend", "#keys", "#controls"]) {
      assert.ok(inView(await page.locator(what).boundingBox()), what + " in the first view");
    }
    // Each number is beside its row or column of cells.
    const misplaced = await page.evaluate(() => {
      const centre = (e) => { const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; };
      const cell = (row, col) => centre(document.querySelector("#board > [data-row='" + row + "'][data-col='" + col + "']"));
      const found = [];
      document.querySelectorAll(".col-numbers span").forEach((label, i) => {
        if (label.textContent !== String(i + 1) || Math.abs(centre(label).x - cell(1, i + 1).x) > 2) found.push("column " + label.textContent);
      });
      document.querySelectorAll(".row-numbers span").forEach((label, i) => {
        if (label.textContent !== String(i + 1) || Math.abs(centre(label).y - cell(i + 1, 1).y) > 2) found.push("row " + label.textContent);
      });
      return { found, columns: document.querySelectorAll(".col-numbers span").length, rows: document.querySelectorAll(".row-numbers span").length };
    });
    assert.deepEqual(misplaced, { found: [], columns: 8, rows: 8 });
    assert.deepEqual(await page.$$eval("#legend li", (items) => items.map((i) => i.textContent)), ["1", "2", "3", "4", "5", "6"]);
    await page.close();
  });

  it("the chart has tick labels for points, run time and turns, each beside its place", async () => {
    const game = gamesPlayed.cascade;
    const page = await firstView(game.url);
    const axes = await page.evaluate(() => {
      const chart = document.getElementById("chart").getBoundingClientRect();
      const labels = (id) => Array.from(document.querySelectorAll("#" + id + " span")).map((span) => {
        const r = span.getBoundingClientRect();
        return { text: span.textContent, x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      return { chart: { top: chart.top, bottom: chart.bottom, left: chart.left, right: chart.right },
               points: labels("chart-points-axis"), time: labels("chart-time-axis"), turns: labels("chart-turn-axis") };
    });
    const last = game.turns[game.turns.length - 1].total;
    const maxTime = Math.max(...game.turns.map((t) => Number(t.runTime)));
    for (const [name, ticks, highest] of [["points", axes.points, last], ["run time", axes.time, maxTime]]) {
      const values = ticks.map((t) => Number(t.text));
      assert.ok(ticks.length >= 2, name);
      assert.equal(values[0], 0, name);
      assert.ok(values[values.length - 1] >= highest, name + " reaches " + highest);
      // 0 at the bottom, each higher value higher up, all within the chart's height.
      assert.ok(Math.abs(ticks[0].y - axes.chart.bottom) < 2, name + " 0 at the bottom");
      for (let i = 1; i < ticks.length; ++i) assert.ok(ticks[i].y < ticks[i - 1].y && ticks[i].y >= axes.chart.top - 1, name + " " + values[i]);
    }
    assert.equal(axes.turns[0].text, "1");
    assert.equal(axes.turns[axes.turns.length - 1].text, String(game.turns.length));
    const width = axes.chart.right - axes.chart.left;
    for (const tick of axes.turns) {
      assert.ok(Math.abs(tick.x - (axes.chart.left + (Number(tick.text) - 0.5) / game.turns.length * width)) < 2, "turn " + tick.text);
    }
    await page.close();
  });

  it("each label means one thing at every wave", async () => {
    const page = await firstView(gamesPlayed.cascade.url + "#turn=1&wave=0");
    const facts = async () => page.evaluate(() => ({
      last: document.getElementById("wave-points").textContent,
      marked: document.getElementById("marked-points").textContent,
      move: document.getElementById("move-points").textContent,
    }));
    const waves = await page.evaluate(() => window.glimmoReplay.turn(1).waves.map((w) => String(w.points)));
    const move = String(waves.reduce((sum, points) => sum + Number(points), 0));
    assert.deepEqual(await facts(), { last: "-", marked: waves[0], move });
    for (let k = 1; k <= waves.length; ++k) {
      await page.goto(gamesPlayed.cascade.url + "#turn=1&wave=" + k);
      await page.waitForSelector("html[data-ready]");
      assert.deepEqual(await facts(), { last: waves[k - 1], marked: k < waves.length ? waves[k] : "-", move }, "wave " + k);
    }
    await page.close();
  });

  it("a game without a turn says so, with its controls disabled and no chart", async () => {
    const page = await firstView(gamesPlayed.noTurn.url);
    const facts = await page.evaluate(() => ({
      note: document.getElementById("note").textContent,
      enabled: Array.from(document.querySelectorAll("#controls button, #controls input, #controls select")).filter((c) => !c.disabled).map((c) => c.id),
      chartShown: document.getElementById("chart-box").getClientRects().length > 0,
      text: document.body.innerText,
    }));
    assert.match(facts.note, /^No turn was played: /);
    assert.deepEqual(facts.enabled, []);
    assert.equal(facts.chartShown, false);
    assert.doesNotMatch(facts.text, /longest run/);
    await page.keyboard.press("ArrowRight");
    assert.deepEqual((await shown(page)).turn, "0");
    await page.close();
  });

  it("is titled with the game file's name, wherever the file lies", async () => {
    const game = gamesPlayed.example;
    execFileSync(glimmo, ["replay", game.gameFile, path.join(game.dir, "zaznam.txt"), "-o", path.join(game.dir, "whole.html")]);
    const page = await openPage("file://" + path.join(game.dir, "whole.html"));
    assert.deepEqual(await page.evaluate(() => [document.title, document.getElementById("title").textContent]),
                     ["Replay of hra.txt", "Replay of hra.txt"]);
    await page.close();
  });
});

describe("safety", () => {
  it("a title and a file name holding markup show as text", async () => {
    const title = "</script><script>window.pwned = 1</script><b>bold</b> & \u2028 \"q\" 'a'";
    const recordName = "<img src=x onerror=\"window.pwned=2\">.txt";
    const game = play("hostile", path.join(games, "example.txt"), 3, "sh " + quote(firstScoring), { title, recordName });
    const page = await openPage(game.url);
    const facts = await page.evaluate(() => ({
      pwned: window.pwned,
      title: document.title,
      heading: document.getElementById("title").textContent,
      files: document.getElementById("files").textContent,
      scripts: document.scripts.length,
      bold: document.querySelectorAll("b, img").length,
    }));
    assert.deepEqual(facts, { pwned: undefined, title,
                              heading: title, files: "Game hra.txt, record " + recordName, scripts: 2, bold: 0 });
    await page.close();
  });
});

describe("a mid-cascade view", () => {
  it("is written as a screenshot into the build directory", async () => {
    const page = await openPage(gamesPlayed.cascade.url + "#turn=1&wave=1");
    await page.selectOption("#speed", "0.5");
    await page.keyboard.press("Shift+ArrowRight");
    await page.waitForSelector("#board[data-phase=vanished]");
    const emptied = await page.$$eval("#board > [data-colour='0']", (cells) => cells.length);
    assert.equal(emptied, 3, "the triple of wave 2 has vanished");
    const file = path.join(outputDir, "replay_mid_cascade.png");
    await page.screenshot({ path: file, fullPage: true });
    assert.ok(fs.statSync(file).size > 10000);
    await settled(page);
    assert.equal((await shown(page)).hash, "#turn=1&wave=2");
    await page.close();
  });
});

describe("every page opened", () => {
  it("no network request and no console error on any page", () => {
    const foreign = requests.filter((url) => !url.startsWith("file://"));
    assert.deepEqual(foreign, []);
    for (const url of requests) assert.match(url, /(replay|whole)\.html(#.*)?$/);
    assert.deepEqual(problems, []);
  });
});
