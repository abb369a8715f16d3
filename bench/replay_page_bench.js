"use strict";
// Times replay pages in headless Chromium, side by side in one run:
//   node bench/replay_page_bench.js REPEATS JUMPS PAGE...
// For each page: its size; the time from navigation start to the first board
// drawn (performance.now() at the first animation frame after the page drew its
// board: load, parse, decode, draw), median over REPEATS fresh loads, the pages
// taking turns; and, once loaded, the time of JUMPS jumps to random turns (the
// turn decoded and re-played from its checkpoint, then the view drawn and laid
// out), median and maximum, with the re-playing part on its own.
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "..", "tests", "replay", "browser", "node_modules", "playwright-core"));

const [repeats, jumps, ...pages] = process.argv.slice(2);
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
    const firstBoard = pages.map(() => []);
    for (let r = 0; r < Number(repeats); ++r) {
      for (const [i, file] of pages.entries()) {
        const page = await context.newPage();
        await page.goto("file://" + path.resolve(file));
        await page.waitForSelector("html[data-ready]");
        firstBoard[i].push(await page.evaluate(() => window.glimmoFirstBoardMs));
        await page.close();
      }
    }
    const results = [];
    for (const [i, file] of pages.entries()) {
      const page = await context.newPage();
      await page.goto("file://" + path.resolve(file));
      await page.waitForSelector("html[data-ready]");
      const times = await page.evaluate((count) => {
        const replay = window.glimmoReplay;
        const out = [];
        let seed = 12345;
        for (let k = 0; k < count; ++k) {
          seed = (seed * 1103515245 + 12345) % 2147483648;
          const turn = 1 + (seed % replay.turnCount);
          const t0 = performance.now();
          replay.turn(turn);  // decoded and re-played from its checkpoint
          const t1 = performance.now();
          replay.go(turn);
          void document.getElementById("board").offsetHeight;  // drawn and laid out
          out.push([performance.now() - t0, t1 - t0]);
        }
        return out;
      }, Number(jumps));
      const turns = await page.evaluate(() => window.glimmoReplay.turnCount);
      await page.close();
      results.push({ file, turns, bytes: fs.statSync(file).size, firstBoardMs: median(firstBoard[i]),
                     firstBoardAll: firstBoard[i].map((v) => Math.round(v)),
                     jumpMedianMs: median(times.map((t) => t[0])), jumpMaxMs: Math.max(...times.map((t) => t[0])),
                     replayMedianMs: median(times.map((t) => t[1])), replayMaxMs: Math.max(...times.map((t) => t[1])) });
    }
    for (const r of results) {
      console.log(`${path.relative(process.cwd(), r.file)}: ${r.turns} turns, ${r.bytes} bytes` +
                  ` (${(r.bytes / Math.max(r.turns, 1)).toFixed(1)} bytes/turn);` +
                  ` first board median ${r.firstBoardMs.toFixed(0)} ms [${r.firstBoardAll.join(" ")}];` +
                  ` jump median ${r.jumpMedianMs.toFixed(2)} ms, max ${r.jumpMaxMs.toFixed(2)} ms` +
                  ` (of which re-playing from the checkpoint: median ${r.replayMedianMs.toFixed(2)} ms,` +
                  ` max ${r.replayMaxMs.toFixed(2)} ms)`);
    }
    const small = results[0];
    for (const r of results.slice(1)) {
      console.log(`${path.basename(r.file)} / ${path.basename(small.file)}: first board ratio ` +
                  `${(r.firstBoardMs / small.firstBoardMs).toFixed(2)}; ` +
                  `bytes per added turn ${((r.bytes - small.bytes) / (r.turns - small.turns)).toFixed(2)}`);
    }
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})().catch((error) => { console.error(error); process.exit(1); });
