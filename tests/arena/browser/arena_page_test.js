"use strict";
// The arena's page in headless Chromium, on a real arena played by the built
// programs: two honest players and one whose games end in an error after a
// few turns, with a hostile standard error; one game file is named
// "<script>x.txt". What the page shows is compared with results.csv, the
// report's csv, the records, and comparisons worked out here from the results.
//
// Paths come from the environment (CTest sets them): GLIMMO, GLIMMO_JUDGE,
// GLIMMO_GREEDY_PLAYER, GLIMMO_SOURCE_DIR; NODE_PATH finds playwright-core.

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
const source = env("GLIMMO_SOURCE_DIR");

const quote = (text) => "'" + text.replace(/'/g, "'\\''") + "'";
const firstScoring = path.join(source, "examples", "players", "first_scoring.sh");
const HOSTILE = "</script><script>window.owned = 1;</script><!--";
const MOVES = 8;

// ---- the arena -------------------------------------------------------------------
let scratch;
let arenaDir;
let pageUrl;
let printed;

// A csv text as rows of fields (quoted fields may hold commas).
function parseCsv(text) {
  const rows = [];
  let row = [], field = "", quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (ch === '"') quoted = false;
      else field += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ",") { row.push(field); field = ""; }
    else if (ch === "\n") { row.push(field); rows.push(row); row = []; field = ""; }
    else field += ch;
  }
  return rows;
}
function csvObjects(text) {
  const [head, ...rows] = parseCsv(text);
  return rows.map((row) => Object.fromEntries(head.map((name, i) => [name, row[i]])));
}

// The boards shown and the totals before each turn of a record.
function recordTurns(file) {
  const lines = fs.readFileSync(file, "latin1").split("\r\n");
  const turns = [];
  let total = 0;
  for (let at = 0; at + 9 <= lines.length && lines[at] !== ""; at += 12) {
    turns.push({ board: lines.slice(at + 1, at + 9).join(""), totalBefore: total });
    const m = at + 11 < lines.length ? /pocet bodu celkem: (\d+)$/.exec(lines[at + 11]) : null;
    if (m) total = Number(m[1]);
  }
  return turns;
}

// ---- comparisons, worked out apart from the report ---------------------------------
// The t quantile by integrating the t density (Simpson's rule) and halving.
function tQuantile975(degrees) {
  const v = degrees;
  const lgamma = (x) => {  // Lanczos, enough for these few digits
    const g = 7, c = [0.99999999999980993, 676.5203681218851, -1259.1392167224028, 771.32342877765313,
      -176.61502916214059, 12.507343278686905, -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7];
    if (x < 0.5) return Math.log(Math.PI / Math.sin(Math.PI * x)) - lgamma(1 - x);
    x -= 1;
    let a = c[0];
    const t = x + g + 0.5;
    for (let i = 1; i < g + 2; ++i) a += c[i] / (x + i);
    return 0.5 * Math.log(2 * Math.PI) + (x + 0.5) * Math.log(t) - t + Math.log(a);
  };
  const k = Math.exp(lgamma((v + 1) / 2) - lgamma(v / 2)) / Math.sqrt(v * Math.PI);
  const density = (t) => k * Math.pow(1 + t * t / v, -(v + 1) / 2);
  const upper = (t) => {
    const n = 20000, h = t / n;
    let s = density(0) + density(t);
    for (let i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * density(i * h);
    return 0.5 - s * h / 3;
  };
  let lo = 0, hi = 100;
  for (let i = 0; i < 60; ++i) { const mid = (lo + hi) / 2; if (upper(mid) > 0.025) lo = mid; else hi = mid; }
  return (lo + hi) / 2;
}
function compareByHand(results, a, b) {
  const of = (player) => new Map(results.filter((r) => r.player === player).map((r) => [r.game, Number(r.points)]));
  const pa = of(a), pb = of(b);
  const d = [...pa.keys()].filter((g) => pb.has(g)).map((g) => pb.get(g) - pa.get(g));
  const n = d.length, mean = d.reduce((x, y) => x + y, 0) / n;
  const sd = Math.sqrt(d.reduce((s, x) => s + (x - mean) * (x - mean), 0) / (n - 1));
  const half = tQuantile975(n - 1) * sd / Math.sqrt(n);
  return { wins: d.filter((x) => x > 0).length, losses: d.filter((x) => x < 0).length,
           ties: d.filter((x) => x === 0).length, mean, low: mean - half, high: mean + half };
}

// ---- the browser -----------------------------------------------------------------
let context;
let profile;
const requests = [];
const problems = [];

async function openPage(hash = "") {
  const page = await context.newPage();
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(pageUrl + hash);
  await page.waitForSelector("html[data-ready]");
  return page;
}
async function board(page) {
  return page.evaluate(() => {
    const cells = Array.from(document.querySelectorAll("#board > [data-row]"));
    cells.sort((a, b) => (a.dataset.row - b.dataset.row) || (a.dataset.col - b.dataset.col));
    return { count: cells.length, board: cells.map((cell) => cell.dataset.colour).join(""),
             turn: document.getElementById("turn").textContent, total: document.getElementById("total").textContent };
  });
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_arena_page_"));
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_arena_profile_"));
  const games = path.join(scratch, "games");
  fs.mkdirSync(games);
  fs.copyFileSync(path.join(source, "examples", "games", "cascade.txt"), path.join(games, "cascade.txt"));
  fs.writeFileSync(path.join(games, "<script>x.txt"), execFileSync(glimmo, ["gen", "--seed", "7"]));
  fs.writeFileSync(path.join(games, "g2.txt"), execFileSync(glimmo, ["gen", "--seed", "8"]));
  // Two good moves, then a hostile standard error of more than 2 KiB and no move.
  const noisy = path.join(scratch, "noisy.sh");
  fs.writeFileSync(noisy, [
    "n=$(cat turns 2>/dev/null || echo 0); n=$((n+1)); echo $n > turns",
    "if [ $n -gt 2 ]; then printf '%s' " + quote(HOSTILE) + " >&2; head -c 3000 /dev/zero | tr '\\0' y >&2; exit 0; fi",
    "exec sh " + quote(firstScoring), ""].join("\n"));
  printed = execFileSync(glimmo, ["arena", "--games", games, "--moves", String(MOVES), "--quiet", "-j", "2",
    "--judge", judge, "--out", "arena", "--player", "greedy=" + quote(greedy),
    "--player", "first=sh " + quote(firstScoring), "--player", "noisy=sh " + quote(noisy)],
  { cwd: scratch, encoding: "utf8" });
  arenaDir = path.join(scratch, "arena");
  pageUrl = "file://" + path.join(arenaDir, "index.html");
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1100, height: 1000 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  if (context) await context.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

describe("the arena's page", () => {
  it("is where the arena's last line says, and the report writes the same page", () => {
    const lines = printed.trimEnd().split("\n");
    assert.equal(lines[lines.length - 1], "arena/index.html");
    const again = execFileSync(glimmo, ["arena", "report", "arena", "--format", "html", "-o", "again.html"],
      { cwd: scratch, encoding: "utf8" });
    assert.equal(again, "again.html\n");
    assert.ok(fs.readFileSync(path.join(scratch, "again.html")).equals(fs.readFileSync(path.join(arenaDir, "index.html"))));
  });

  it("shows every column that some game has, equal to the csv's, and hides only all-zero error columns", async () => {
    const csv = csvObjects(execFileSync(glimmo, ["arena", "report", "arena", "--format", "csv"], { cwd: scratch, encoding: "utf8" }));
    const page = await openPage();
    const table = await page.evaluate(() => ({
      columns: Array.from(document.querySelectorAll("#ranking th")).map((th) => th.dataset.column),
      rows: Array.from(document.querySelectorAll("#ranking [data-player]")).map((tr) =>
        Object.fromEntries(Array.from(tr.children).map((td) => [td.dataset.column, td.textContent]))),
      order: Array.from(document.querySelectorAll("#ranking [data-player]")).map((tr) => tr.dataset.player),
    }));
    await page.close();
    assert.deepEqual(table.order, csv.map((row) => row.player));
    for (const column of Object.keys(csv[0])) {
      if (table.columns.includes(column)) {
        assert.deepEqual(table.rows.map((row) => row[column]), csv.map((row) => row[column]), column);
      } else {
        assert.ok(csv.every((row) => row[column] === "0"), column + " is hidden but not all zeros");
      }
    }
    assert.ok(table.columns.includes("missing_output"), "the error column that noisy's games have");
    assert.ok(!table.columns.includes("time_limit"));
  });

  it("sorts the ranking by a column", async () => {
    const page = await openPage();
    await page.click("#ranking th[data-column=player]");
    assert.deepEqual(await page.$$eval("#ranking [data-player]", (rows) => rows.map((r) => r.dataset.player)),
                     ["first", "greedy", "noisy"]);
    const players = () => page.$$eval("#ranking [data-player]", (rows) => rows.map((r) => r.dataset.player));
    await page.click("#ranking th[data-column=mean_points]");
    assert.deepEqual(await players(), ["greedy", "first", "noisy"]);
    await page.click("#ranking th[data-column=mean_points]");
    assert.deepEqual(await players(), ["noisy", "first", "greedy"]);
    await page.close();
  });

  it("compares every pair as worked out from the results", async () => {
    const results = csvObjects(fs.readFileSync(path.join(arenaDir, "results.csv"), "utf8"));
    const json = JSON.parse(execFileSync(glimmo, ["arena", "report", "arena", "--format", "json"], { cwd: scratch, encoding: "utf8" }));
    const page = await openPage();
    const first = await page.$eval("#compare", (box) => box.dataset.players);
    assert.equal(first, "greedy,first");
    for (const [a, b] of [["greedy", "first"], ["greedy", "noisy"], ["first", "noisy"]]) {
      await page.selectOption("#compare-a", b);  // either order shows the pair as the arena orders it
      await page.selectOption("#compare-b", a);
      const shown = await page.$eval("#compare", (box) => ({ ...box.dataset, text: box.textContent }));
      const hand = compareByHand(results, a, b);
      assert.equal(shown.players, a + "," + b);
      for (const [key, want] of [["meanDifference", hand.mean], ["ciLow", hand.low], ["ciHigh", hand.high]]) {
        assert.ok(Math.abs(Number(shown[key]) - want) < 1e-6, a + "," + b + " " + key + ": " + shown[key] + " vs " + want);
      }
      const reported = json.comparisons.find((c) => c.players.join() === a + "," + b);
      assert.deepEqual([reported.wins, reported.losses, reported.ties], [hand.wins, hand.losses, hand.ties]);
      assert.equal(Number(shown.meanDifference), reported.mean_difference);
      assert.match(shown.text, hand.low > 0 || hand.high < 0 ? /The data settle it/ : /do not settle it/);
    }
    await page.close();
  });

  it("opens every cell's game in the viewer at the turn chosen, showing the record's board", async () => {
    const page = await openPage();
    await page.waitForSelector("html[data-pictures]");
    const cells = await page.$$eval("#games td[data-player]", (tds) => tds.map((td) => [td.dataset.player, td.dataset.game]));
    assert.equal(cells.length, 9);
    // The cells of the games that ended in an error, and only those, are marked.
    const marked = await page.$$eval("#games td[data-error]", (tds) => tds.map((td) => td.dataset.player + "/" + td.dataset.game));
    const failed = csvObjects(fs.readFileSync(path.join(arenaDir, "results.csv"), "utf8"))
      .filter((r) => r.end === "error").map((r) => r.player + "/" + r.game);
    assert.ok(failed.length > 0);
    assert.deepEqual(marked.sort(), failed.sort());
    for (const [player, game] of cells) {
      const turns = recordTurns(path.join(arenaDir, "runs", player, game, "zaznam.txt"));
      for (const n of new Set([1, Math.ceil(turns.length / 2), turns.length])) {
        await page.evaluate((hash) => { location.hash = hash; },
          "#player=" + encodeURIComponent(player) + "&game=" + encodeURIComponent(game) + "&turn=" + n);
        await page.waitForFunction(([p, g, n]) => {
          const now = window.glimmoArena.shown();
          return now !== null && now.player === p && now.game === g && now.turn === n;
        }, [player, game, n]);
        const seen = await board(page);
        const at = player + "/" + game + " turn " + n;
        assert.equal(seen.count, 64, at);
        assert.equal(seen.board, turns[n - 1].board, at);
        assert.equal(seen.total, String(turns[n - 1].totalBefore), at);
        assert.deepEqual(await page.evaluate(() => window.glimmoArena.shown()), { player, game, turn: n, wave: -1 });
      }
    }
    // A click on a cell opens its game; a deep link with a wave opens that wave.
    await page.click('#games td[data-player="greedy"][data-game="cascade"] a');
    await page.waitForFunction(() => window.glimmoArena.shown() && window.glimmoArena.shown().player === "greedy" &&
      window.glimmoArena.shown().game === "cascade");
    await page.close();
    const deep = await openPage("#player=first&game=cascade&turn=2&wave=1");
    assert.deepEqual(await deep.evaluate(() => window.glimmoArena.shown()), { player: "first", game: "cascade", turn: 2, wave: 1 });
    assert.match(await deep.evaluate(() => location.hash), /^#player=first&game=cascade&turn=2&wave=1$/);
    await deep.close();
  });

  it("keeps a game file named <script>x.txt and a stderr holding </script><script> as text", async () => {
    const page = await openPage("#player=noisy&game=" + encodeURIComponent("<script>x"));
    await page.waitForSelector("html[data-pictures]");
    const seen = await page.evaluate(() => ({
      owned: window.owned,
      title: document.title,
      gameNames: Array.from(document.querySelectorAll("#games tbody th")).map((th) => th.textContent),
      message: document.getElementById("run-message").textContent,
      stderr: document.getElementById("run-stderr").textContent,
      errorShown: !document.getElementById("run-error").hidden,
      heading: document.getElementById("viewer-heading").textContent,
    }));
    await page.close();
    const stderr = fs.readFileSync(path.join(arenaDir, "judge", "noisy", "<script>x", "stderr.txt"), "latin1");
    assert.ok(stderr.startsWith(HOSTILE) && stderr.length > 2048);
    const result = csvObjects(fs.readFileSync(path.join(arenaDir, "results.csv"), "utf8"))
      .find((r) => r.player === "noisy" && r.game === "<script>x");
    assert.equal(seen.owned, undefined);
    assert.equal(seen.title, "Arena arena");
    assert.deepEqual(seen.gameNames, ["<script>x", "cascade", "g2"]);
    assert.ok(seen.errorShown);
    // The judge's message as results.csv keeps it, then its English gloss.
    assert.equal(seen.message, result.message + " (English: The game ended because of an error: " +
      "Cannot open the file vystup.txt: the chosen command did not make it!)");
    assert.equal(seen.stderr, stderr.slice(0, 2048));
    assert.equal(seen.heading, "noisy on <script>x: " + result.points + " points in " + result.moves + " moves");
  });

  it("past its replay limit names the command that shows each game", async () => {
    execFileSync(glimmo, ["arena", "report", "arena", "--format", "html", "-o", "small.html", "--replay-limit", "0"],
      { cwd: scratch });
    const page = await context.newPage();
    page.on("pageerror", (error) => problems.push(String(error)));
    for (const [player, game, failed] of [["greedy", "cascade", false], ["noisy", "<script>x", true]]) {
      await page.goto("file://" + path.join(scratch, "small.html") + "#player=" + encodeURIComponent(player) +
                      "&game=" + encodeURIComponent(game));
      await page.waitForSelector("html[data-ready]");
      const seen = await page.evaluate(() => ({
        command: document.getElementById("run-command-text").textContent,
        errorShown: !document.getElementById("run-error").hidden,
        stderr: document.getElementById("run-stderr").textContent,
        board: document.getElementById("board"),
      }));
      assert.equal(seen.board, null, "no viewer without the record");
      assert.equal(seen.errorShown, failed);
      if (failed) assert.ok(seen.stderr.startsWith(HOSTILE));
      // The command named shows the game.
      const out = "shown-" + player + ".html";
      execFileSync("sh", ["-c", seen.command.replace(/^glimmo /, quote(glimmo) + " ").replace(/ -o \S+$/, " -o " + out)],
        { cwd: scratch });
      assert.ok(fs.statSync(path.join(scratch, out)).size > 0);
    }
    await page.close();
  });

  it("shows a turn's kept output at that turn, nothing at a turn without, and the glimmo turn command of each turn", async () => {
    const talk = path.join(source, "tests", "e2e", "arena", "players", "odd_turns_talk.sh");
    const game = path.join(source, "examples", "games", "long.txt");
    execFileSync(glimmo, ["arena", "--games", game, "--moves", "4", "--quiet", "--judge", judge,
                          "--keep-output", "--out", "kept", "--html", "kept.html",
                          "--player", "talk=sh " + quote(talk) + " " + quote(greedy)], { cwd: scratch });
    const page = await context.newPage();
    page.on("pageerror", (error) => problems.push(String(error)));
    const shownAt = async (turn) => {
      await page.goto("file://" + path.join(scratch, "kept.html") + "#player=talk&game=long&turn=" + turn);
      await page.waitForSelector("html[data-ready]");
      await page.waitForFunction((t) => document.getElementById("turn").textContent.includes(String(t)), turn);
      return page.evaluate(() => {
        const box = document.querySelector(".turn-output");
        return {
          output: box && !box.hidden ? Array.from(box.querySelectorAll("pre")).map((pre) => pre.textContent) : null,
          command: document.querySelector(".turn-command-text").textContent,
          copy: document.querySelector(".turn-command-copy") !== null,
        };
      });
    };
    for (const turn of [1, 2, 3, 4]) {
      const seen = await shownAt(turn);
      // The player speaks on standard error at its odd turns only.
      assert.deepEqual(seen.output, turn % 2 ? ["turn " + turn + "\n"] : null, "turn " + turn);
      assert.ok(seen.copy);
      // The command shown runs the turn again and gives the recorded move.
      assert.ok(seen.command.startsWith("glimmo turn "), seen.command);
      execFileSync("sh", ["-c", seen.command.replace(/^glimmo /, quote(glimmo) + " ") + " > /dev/null"],
        { cwd: scratch });
    }
    await page.close();
  });

  it("shows the sequential test of an arena played until settled, and none for the others", async () => {
    const page = await openPage();
    assert.equal(await page.$eval("#sequential-box", (box) => box.hidden), true);
    await page.close();
    const games = path.join(scratch, "settled-games");
    execFileSync(glimmo, ["gen", "--seed", "31", "--count", "60", "--out", games], { cwd: scratch });
    const silent = path.join(source, "tests", "e2e", "arena", "players", "silent.sh");
    execFileSync(glimmo, ["arena", "--games", games, "--moves", "2", "--quiet", "-j", "2", "--judge", judge,
      "--out", "settled", "--player", "silent=sh " + quote(silent), "--player", "greedy=" + quote(greedy),
      "--until-settled", "0,3"], { cwd: scratch, encoding: "utf8" });
    const report = JSON.parse(execFileSync(glimmo, ["arena", "report", "settled", "--format", "json"],
      { cwd: scratch, encoding: "utf8" })).sequential_test;
    assert.equal(report.verdict, "better");
    const settled = await context.newPage();
    settled.on("pageerror", (error) => problems.push(String(error)));
    await settled.goto("file://" + path.join(scratch, "settled", "index.html"));
    await settled.waitForSelector("html[data-ready]");
    const shown = await settled.$eval("#sequential", (box) => ({ ...box.dataset, text: box.textContent }));
    await settled.close();
    assert.equal(shown.verdict, "better");
    assert.equal(shown.pairs, String(report.pairs));
    assert.equal(shown.players, "silent,greedy");
    assert.ok(shown.text.includes("greedy is better than silent by at least 3 points a game, after " +
                                  report.pairs + " pairs"), shown.text);
    assert.ok(shown.text.includes("Statistic " + report.statistic.toFixed(3)), shown.text);
  });

  it("asked for nothing but its own file and logged no error", () => {
    assert.deepEqual(requests.filter((url) => !url.startsWith(pageUrl)), []);
    assert.deepEqual(problems, []);
  });
});
