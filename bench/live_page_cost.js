"use strict";
// What serving the live page costs the arena: the same arena played with and
// without --serve, the served one watched by a headless Chromium tab that polls
// its progress every second as the page does, the two taking turns in one run.
//   node bench/live_page_cost.js BUILD_DIR [REPEATS] [GAMES] [MOVES]
// BUILD_DIR holds the built glimmo, glimmo_judge and glimmo_greedy_player; needs
// `npm ci` in tests/replay/browser. Each arena: GAMES games (glimmo gen) of
// MOVES moves, the greedy example player and first_scoring.sh, -j 2, --no-html,
// in a fresh directory. Its time: from its start to its table printed (without
// --serve the arena then exits; with it, it prints that it has ended and is
// stopped by SIGINT), and its CPU time with every process it waited for (the
// judges, the players, the page's server; GNU time's), which spreads far less
// than the wall time on a loaded machine. Medians of the repeats and their
// ratios; goal: at most 2% more wall time with the page served and watched.
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "..", "tests", "replay", "browser", "node_modules", "playwright-core"));

const [buildArg, repeatsArg, gamesArg, movesArg] = process.argv.slice(2);
if (!buildArg) {
  console.error("usage: node bench/live_page_cost.js BUILD_DIR [REPEATS] [GAMES] [MOVES]");
  process.exit(2);
}
const build = path.resolve(buildArg);
const repeats = Number(repeatsArg || 5), games = Number(gamesArg || 30), moves = Number(movesArg || 50);
const glimmo = path.join(build, "src/glimmo/glimmo");
const judge = path.join(build, "src/driver/glimmo_judge");
const greedy = path.join(build, "examples/players/glimmo_greedy_player");
const firstScoring = path.join(__dirname, "..", "examples", "players", "first_scoring.sh");
const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Plays the arena into `out` under GNU time, in a process group of its own;
// resolves to its seconds up to its table and its CPU seconds, and hands on
// the page's address once printed (when served).
function playArena(work, out, serve, onUrl) {
  const args = ["arena", "--games", path.join(work, "games"), "--moves", String(moves), "--quiet", "-j", "2",
    "--judge", judge, "--out", out, "--no-html", "--player", "greedy=" + greedy,
    "--player", "first=sh " + firstScoring];
  if (serve) args.push("--serve", "0");
  const usage = out + ".time";
  const begin = process.hrtime.bigint();
  const child = spawn("/usr/bin/time", ["-f", "%U %S", "-o", usage, glimmo, ...args],
    { stdio: ["ignore", "pipe", "inherit"], detached: true });
  let printed = "", seconds = null;
  return new Promise((done, fail) => {
    child.stdout.on("data", (bytes) => {
      printed += bytes;
      const url = /The arena's page: (\S+)/.exec(printed);
      if (url && onUrl) { onUrl(url[1]); onUrl = null; }
      if (serve && seconds === null && printed.includes("The arena has ended")) {
        seconds = Number(process.hrtime.bigint() - begin) / 1e9;
        process.kill(-child.pid, "SIGINT");  // glimmo and its server; GNU time waits on
      }
    });
    child.on("exit", (code) => {
      if (code !== 0) return fail(new Error("the arena exited with " + code));
      const [user, system] = fs.readFileSync(usage, "utf8").trim().split(/\s+/).slice(-2).map(Number);
      done({ wall: serve ? seconds : Number(process.hrtime.bigint() - begin) / 1e9, cpu: user + system });
    });
  });
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_live_cost_"));
  execFileSync(glimmo, ["gen", "--seed", "11", "--count", String(games), "--out", path.join(work, "games")]);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_bench_profile_"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  const times = { plain: [], served: [] };
  const cpus = { plain: [], served: [] };
  let polls = 0;
  try {
    for (let repeat = 0; repeat < repeats; ++repeat) {
      const order = repeat % 2 === 0 ? ["plain", "served"] : ["served", "plain"];
      for (const kind of order) {
        const out = path.join(work, kind + "-" + repeat);
        let page = null;
        const { wall: seconds, cpu } = await playArena(work, out, kind === "served", (url) => {
          context.newPage().then((opened) => {
            page = opened;
            opened.on("request", (request) => { if (request.url().includes("state.json")) polls += 1; });
            return opened.goto(url);
          }).catch(() => {});
        });
        if (page) await page.close();
        times[kind].push(seconds);
        cpus[kind].push(cpu);
        console.error(kind + " " + repeat + ": " + seconds.toFixed(2) + " s, CPU " + cpu.toFixed(2) + " s");
      }
    }
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  }
  const plain = median(times.plain), served = median(times.served);
  console.log(`${games} games x 2 players x ${moves} moves, -j 2, ${repeats} repeats, load average ${os.loadavg()[0].toFixed(1)}`);
  console.log(`without --serve: median ${plain.toFixed(2)} s (${times.plain.map((t) => t.toFixed(2)).join(" ")})`);
  console.log(`with --serve and a tab polling: median ${served.toFixed(2)} s (${times.served.map((t) => t.toFixed(2)).join(" ")})`);
  console.log(`wall ratio x${(served / plain).toFixed(3)} (goal: at most x1.02); ${polls} polls of state.json`);
  const [plainCpu, servedCpu] = [median(cpus.plain), median(cpus.served)];
  console.log(`CPU with the processes waited for: without ${plainCpu.toFixed(2)} s (${cpus.plain.map((t) => t.toFixed(2)).join(" ")}), ` +
              `with ${servedCpu.toFixed(2)} s (${cpus.served.map((t) => t.toFixed(2)).join(" ")}): x${(servedCpu / plainCpu).toFixed(3)}`);
})();
