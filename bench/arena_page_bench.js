"use strict";
// Times the arena's page beside a replay page in headless Chromium, in one run:
//   node bench/arena_page_bench.js REPEATS ARENA_PAGE REPLAY_PAGE TURNS
// Each repeat loads both pages in fresh tabs, taking turns:
//  - the arena page's first table: performance.now() (from navigation start)
//    at the first animation frame after the ranking is drawn (html[data-ready]);
//  - the whole page read and its pictures drawn (html[data-pictures]);
//  - a replay opened from it, once the page is all there (html[data-pictures]):
//    glimmoArena.open(player, game, turn) of another game each repeat, up to
//    the next animation frame with the board drawn and laid out;
//  - the replay page's first board, the same way (glimmoFirstBoardMs).
// Medians of the repeats; the arena page's bytes per turn of its TURNS turns,
// the whole page and its records' part.
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "..", "tests", "replay", "browser", "node_modules", "playwright-core"));

const [repeats, arenaPage, replayPage, turns] = process.argv.slice(2);
const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_bench_profile_"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const table = [], all = [], open = [], board = [];
    for (let r = 0; r < Number(repeats); ++r) {
      const page = await context.newPage();
      await page.goto("file://" + path.resolve(arenaPage));
      await page.waitForSelector("html[data-ready]");
      table.push(await page.evaluate(() => window.glimmoFirstTableMs));
      await page.waitForSelector("html[data-pictures]");  // the games' data all read
      all.push(await page.evaluate(() => window.glimmoAllDrawnMs));
      open.push(await page.evaluate((r) => new Promise((done) => {
        const players = Array.from(document.querySelectorAll("#ranking [data-player]")).map((tr) => tr.dataset.player);
        const data = JSON.parse(document.getElementById("arena-data").textContent);
        const t0 = performance.now();
        window.glimmoArena.open(players[r % players.length], data.games[(r * 197) % data.games.length], 500);
        void document.getElementById("board").offsetHeight;
        requestAnimationFrame(() => done(performance.now() - t0));
      }), r));
      await page.close();
      const replay = await context.newPage();
      await replay.goto("file://" + path.resolve(replayPage));
      await replay.waitForSelector("html[data-ready]");
      board.push(await replay.evaluate(() => window.glimmoFirstBoardMs));
      await replay.close();
    }
    const bytes = fs.statSync(arenaPage).size;
    // The records' own part: the run elements, without the games' board and refill lines.
    const text = fs.readFileSync(arenaPage, "latin1");
    let runBytes = 0;
    for (const match of text.matchAll(/<script type="application\/json" id="run-[^"]*">([^<]*)<\/script>/g)) runBytes += match[1].length;
    const round = (values) => values.map((v) => Math.round(v)).join(" ");
    console.log(`arena page: ${bytes} bytes, ${turns} turns, ${(bytes / Number(turns)).toFixed(2)} bytes/turn` +
                `; its records ${runBytes} bytes, ${(runBytes / Number(turns)).toFixed(2)} bytes/turn`);
    console.log(`arena page first table: median ${median(table).toFixed(0)} ms [${round(table)}]`);
    console.log(`arena page all read and drawn (pictures too): median ${median(all).toFixed(0)} ms [${round(all)}]`);
    console.log(`replay opened from it: median ${median(open).toFixed(0)} ms [${round(open)}]`);
    console.log(`replay page (${fs.statSync(replayPage).size} bytes) first board: median ${median(board).toFixed(0)} ms [${round(board)}]`);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})().catch((error) => { console.error(error); process.exit(1); });
