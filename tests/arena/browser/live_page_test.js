"use strict";
// The arena's page served while the arena runs (glimmo arena --serve, glimmo
// arena report --serve) in headless Chromium, and how the page looks: the deep
// link's viewer in view, nothing wider than a 400 px screen, text on every
// coloured cell at WCAG AA contrast, the ranking's bands, and a histogram past
// 1000 games a player. Real arenas of the built programs: a fast player, a
// slow one and one whose games end in an error.
//
// Paths come from the environment (CTest sets them): GLIMMO, GLIMMO_JUDGE,
// GLIMMO_GREEDY_PLAYER, GLIMMO_SOURCE_DIR; NODE_PATH finds playwright-core.

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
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
const MOVES = 6;
const GAMES = 4;
const SECRET = "a file that no request may read: 7f3a9c";

let scratch, profile, context;
const started = [];  // every process this test starts, each gone when it ends

// ---- processes -------------------------------------------------------------------
// Starts a program, its standard output gathered; `lines` resolves each wanted line.
function start(args, cwd) {
  const child = spawn(glimmo, args, { cwd, stdio: ["ignore", "pipe", "pipe"] });
  started.push(child);
  const run = { child, out: "", err: "", exited: new Promise((done) => child.on("exit", (code, signal) => done({ code, signal }))) };
  child.stdout.on("data", (bytes) => { run.out += bytes; });
  child.stderr.on("data", (bytes) => { run.err += bytes; });
  return run;
}
async function until(test, what) {
  for (;;) {
    const value = test();
    if (value) return value;
    await new Promise((done) => setTimeout(done, 50));
  }
}
// The page's address once printed; a program that ended without it fails the test.
const urlOf = (run) => until(() => {
  const url = (/The arena's page: (http:\/\/\S+)/.exec(run.out) || [])[1];
  if (!url && run.child.exitCode !== null) throw new Error("it ended without serving: " + run.err);
  return url;
}, "the page's address");
const rowsOf = (directory) => fs.readFileSync(path.join(directory, "results.csv"), "utf8").trimEnd().split("\n").length - 1;

// ---- raw HTTP, so that each request goes out exactly as written -------------------------
function request(port, lines) {
  return new Promise((done, fail) => {
    const socket = net.connect(port, "127.0.0.1");
    let answer = "";
    socket.setEncoding("latin1");
    socket.on("data", (text) => { answer += text; });
    socket.on("end", () => {
      const status = Number((/^HTTP\/1\.[01] (\d{3})/.exec(answer) || [])[1]);
      done({ status, body: answer.slice(answer.indexOf("\r\n\r\n") + 4) });
    });
    socket.on("error", fail);
    socket.write(lines.join("\r\n") + "\r\n\r\n");
  });
}

// ---- the browser ------------------------------------------------------------------
async function openPage(url, viewport = { width: 1280, height: 900 }) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(url);
  await page.waitForSelector("html[data-ready]");
  page.problems = problems;
  return page;
}
const results = (page) => page.evaluate(() => Number(document.documentElement.dataset.results));

let games, arenaDir, arena, arenaUrl;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_live_page_"));
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "glimmo_live_profile_"));
  games = path.join(scratch, "games");
  execFileSync(glimmo, ["gen", "--seed", "5", "--count", String(GAMES), "--out", games]);
  fs.writeFileSync(path.join(scratch, "secret.txt"), SECRET);
  const slow = path.join(scratch, "slow.sh");
  fs.writeFileSync(slow, "sleep 0.25\nexec sh " + quote(firstScoring) + "\n");
  // Two good moves, then no move: an error at its third turn.
  const noisy = path.join(scratch, "noisy.sh");
  fs.writeFileSync(noisy, ["n=$(cat turns 2>/dev/null || echo 0); n=$((n+1)); echo $n > turns",
    "if [ $n -gt 2 ]; then exit 0; fi", "exec sh " + quote(firstScoring), ""].join("\n"));
  arenaDir = path.join(scratch, "arena");
  arena = start(["arena", "--games", games, "--moves", String(MOVES), "--quiet", "-j", "2", "--judge", judge,
    "--out", arenaDir, "--serve", "0", "--player", "greedy=" + quote(greedy), "--player", "slow=sh " + quote(slow),
    "--player", "noisy=sh " + quote(noisy)], scratch);
  arenaUrl = await urlOf(arena);
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  if (context) await context.close();
  for (const child of started) if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  await Promise.all(started.map((child) => (child.exitCode === null && child.signalCode === null
    ? new Promise((done) => child.on("exit", done)) : null)));
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

describe("the page served while the arena runs", () => {
  it("follows the games as they finish without a reload, and says when the arena has ended", async () => {
    assert.match(arenaUrl, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
    const page = await openPage(arenaUrl);
    let navigations = 0;
    page.on("framenavigated", (frame) => { if (frame === page.mainFrame()) navigations += 1; });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.live), "1");
    const first = await results(page);
    await page.evaluate(() => { window.stillThisPage = true; });
    await page.waitForFunction((n) => Number(document.documentElement.dataset.results) > n, first, { timeout: 120000 });
    await page.waitForSelector("#live-status:not([hidden])");

    // Browsers that stopped reading, or never finished asking, while it runs.
    const port = Number(new URL(arenaUrl).port);
    const token = new URL(arenaUrl).searchParams.get("token");
    const stalled = [];
    for (let i = 0; i < 6; ++i) {
      const reader = net.connect(port, "127.0.0.1");
      reader.on("error", () => {});
      reader.write(i % 2 ? "GET /?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n" : "GET /?tok");
      reader.pause();
      stalled.push(reader);
    }
    await until(() => arena.out.includes("The arena has ended"), "the arena's end");
    for (const reader of stalled) reader.destroy();

    await page.waitForFunction(() => document.documentElement.dataset.live === undefined, null, { timeout: 120000 });
    const shown = await page.evaluate(() => ({
      results: Number(document.documentElement.dataset.results),
      status: document.getElementById("live-status").textContent,
      errors: Array.from(document.querySelectorAll("#live-errors li")).map((li) => li.textContent),
      ranked: Array.from(document.querySelectorAll("#ranking [data-player]")).map((tr) => tr.dataset.player).sort(),
      same: window.stillThisPage,
    }));
    assert.equal(shown.results, rowsOf(arenaDir));
    assert.equal(shown.results, 3 * GAMES);
    assert.equal(shown.same, true);
    assert.equal(navigations, 0);
    assert.match(shown.status, /^The arena has ended: 12 of 12 games played, 4 ended in an error\.$/);
    assert.equal(shown.errors.length, GAMES);
    assert.ok(shown.errors.every((text) => text.startsWith("noisy on ")), shown.errors.join("\n"));
    assert.deepEqual(shown.ranked, ["greedy", "noisy", "slow"]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it("answers its page and its progress alone, to requests with its token that name its address", async () => {
    const url = new URL(arenaUrl);
    const port = Number(url.port);
    const token = url.searchParams.get("token");
    const host = "Host: 127.0.0.1:" + port;
    const get = (target, hostLine = host, method = "GET") =>
      request(port, [method + " " + target + " HTTP/1.1", hostLine, "Connection: close"]);
    const ok = await get("/?token=" + token);
    assert.equal(ok.status, 200);
    assert.match(ok.body, /^<!DOCTYPE html>/);
    assert.equal((await get("/state.json?token=" + token)).status, 200);

    const secret = path.join(scratch, "secret.txt");
    const refused = [
      ["no token", get("/"), 403],
      ["another token", get("/?token=" + "0".repeat(32)), 403],
      ["the token in another case", get("/?token=" + token.toUpperCase()), 403],
      ["another Host", get("/?token=" + token, "Host: evil.example:" + port), 403],
      ["localhost for a page bound to 127.0.0.1", get("/?token=" + token, "Host: localhost:" + port), 403],
      ["no Host", get("/?token=" + token, "X-None: 1"), 403],
      ["a write", get("/?token=" + token, host, "POST"), 405],
      ["a deletion", get("/state.json?token=" + token, host, "DELETE"), 405],
    ];
    // Any path but its own two, however written: none of them is a file.
    for (const target of ["/../secret.txt", "/../../../../etc/passwd", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
      "/..%2f..%2fetc%2fpasswd", "/.%2e/secret.txt", "//etc/passwd", secret, "/etc/passwd",
      "/index.html", "/results.csv", "/arena.json", "/arena/results.csv", "/games/", "/state.json/../../secret.txt",
      "/%00", "/..\\secret.txt", "http://127.0.0.1:" + port + "/../secret.txt"]) {
      const join = target.includes("?") ? "&" : "?";
      refused.push([target, get(target + join + "token=" + token), 404]);
    }
    for (const [what, answer, status] of refused) {
      const { status: got, body } = await answer;
      assert.ok(got === status || (got === 400 && status === 404), what + ": " + got);
      for (const secretText of [SECRET, "root:x:0:0", "player,game,end"]) {
        assert.ok(!body.includes(secretText), what + " gave away " + secretText);
      }
    }
  });

  it("serves until Ctrl-C, then exits with the arena's own status", async () => {
    arena.child.kill("SIGINT");
    assert.deepEqual(await arena.exited, { code: 0, signal: null });
    assert.match(arena.out, /The arena has ended; its page is served until Ctrl-C\.\n$/);
  });

  it("follows directories that an arena elsewhere writes into, with glimmo arena report --serve", async () => {
    const elsewhere = path.join(scratch, "elsewhere");
    const slow = path.join(scratch, "slow.sh");
    const writer = start(["arena", "--games", games, "--moves", String(MOVES), "--quiet", "-j", "1", "--judge", judge,
      "--out", elsewhere, "--player", "slow=sh " + quote(slow), "--player", "greedy=" + quote(greedy)], scratch);
    await until(() => fs.existsSync(path.join(elsewhere, "results.csv")), "the other arena's results.csv");
    const report = start(["arena", "report", elsewhere, "--serve", "127.0.0.1:0"], scratch);
    const page = await openPage(await urlOf(report));
    const first = await results(page);
    if (first < 2 * GAMES) {
      await page.waitForFunction((n) => Number(document.documentElement.dataset.results) > n, first, { timeout: 120000 });
    }
    await page.waitForFunction(() => document.documentElement.dataset.live === undefined, null, { timeout: 120000 });
    assert.deepEqual(await writer.exited, { code: 0, signal: null });
    assert.equal(await results(page), rowsOf(elsewhere));
    assert.equal(rowsOf(elsewhere), 2 * GAMES);
    assert.deepEqual(page.problems, []);
    await page.close();
    report.child.kill("SIGINT");
    assert.deepEqual(await report.exited, { code: 0, signal: null });
  });

  it("refuses to listen anywhere but on a loopback address, and to serve what is no arena", () => {
    const cases = ["0.0.0.0:0", "192.0.2.1:0", "[::]:0", "example.org:0"].map((address) => [arenaDir, address]);
    cases.push([path.join(scratch, "no-such-arena"), "0"]);
    for (const [directory, address] of cases) {
      let status = null;
      try {
        execFileSync(glimmo, ["arena", "report", directory, "--serve", address], { stdio: "pipe" });
      } catch (error) {
        status = error.status;
      }
      assert.equal(status, 2, directory + " " + address);
    }
  });
});

describe("the page's look", () => {
  const fileUrl = () => "file://" + path.join(arenaDir, "index.html");
  const gameNames = () => fs.readdirSync(games).filter((f) => f.endsWith(".txt")).map((f) => f.slice(0, -4)).sort();

  it("brings the viewer of a deep link into view", async () => {
    const game = gameNames()[1];
    const page = await openPage(fileUrl() + "#player=slow&game=" + encodeURIComponent(game) + "&turn=5");
    await page.waitForSelector("html[data-pictures]");
    const seen = await page.evaluate(() => ({
      shown: window.glimmoArena.shown(),
      top: document.getElementById("viewer-box").getBoundingClientRect().top,
      height: window.innerHeight,
    }));
    assert.deepEqual(seen.shown, { player: "slow", game, turn: 5, wave: -1 });
    assert.ok(seen.top > -1 && seen.top < seen.height, "the viewer's top at " + seen.top);
    await page.close();
  });

  it("scrolls nothing sideways on a 400 px screen, with a game open or not", async () => {
    const game = gameNames()[0];
    for (const hash of ["", "#player=greedy&game=" + encodeURIComponent(game) + "&turn=3"]) {
      const page = await openPage(fileUrl() + hash, { width: 400, height: 800 });
      await page.waitForSelector("html[data-pictures]");
      const wide = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        scrolling: Array.from(document.querySelectorAll("body *"))
          .filter((e) => e.scrollWidth > e.clientWidth + 1 && ["auto", "scroll"].includes(getComputedStyle(e).overflowX))
          .map((e) => e.id || e.className || e.tagName),
      }));
      assert.ok(wide.page <= 400, hash + ": the page is " + wide.page + " px wide");
      assert.deepEqual(wide.scrolling, [], hash);
      await page.close();
    }
  });

  it("sets the text of every coloured cell at a contrast of at least 4.5:1", async () => {
    const page = await openPage(fileUrl());
    await page.waitForSelector("html[data-pictures]");
    const cells = await page.evaluate(() => {
      const rgb = (text) => text.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const [R, G, B] = [r, g, b].map((c) => { const s = c / 255; return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4); });
        return 0.2126 * R + 0.7152 * G + 0.0722 * B;
      };
      // The colour behind an element: its own, else its parents'.
      const background = (element) => {
        for (let e = element; e; e = e.parentElement) {
          const colour = rgb(getComputedStyle(e).backgroundColor);
          if (colour.length === 3 || colour[3] === 1) return colour.slice(0, 3);
        }
        return [255, 255, 255];
      };
      return Array.from(document.querySelectorAll("#games td, #ranking td, #games th, #ranking th"))
        .filter((td) => { const c = rgb(getComputedStyle(td).backgroundColor); return c.length === 3 || c[3] > 0; })
        .map((td) => {
          const text = td.querySelector("a, span") || td;
          const [l1, l2] = [luminance(rgb(getComputedStyle(text).color)), luminance(background(td))];
          return { cell: td.dataset.player + "/" + (td.dataset.game || td.dataset.column), ratio: (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05) };
        });
    });
    assert.ok(cells.length >= 3 * GAMES, "coloured cells: " + cells.length);
    for (const { cell, ratio } of cells) assert.ok(ratio >= 4.5, cell + ": " + ratio.toFixed(2));
    await page.close();
  });

  it("bands neighbours whose paired interval holds 0, and puts a scale under the pictures", async () => {
    const json = JSON.parse(execFileSync(glimmo, ["arena", "report", arenaDir, "--format", "json"], { encoding: "utf8" }));
    const page = await openPage(fileUrl());
    await page.waitForSelector("html[data-pictures]");
    const shown = await page.evaluate(() => ({
      rows: Array.from(document.querySelectorAll("#ranking [data-player]")).map((tr) => [tr.dataset.player, Number(tr.dataset.band)]),
      ticks: Array.from(document.querySelectorAll("#spread .spread-axis span")).map((s) => Number(s.textContent)),
    }));
    for (let i = 1; i < shown.rows.length; ++i) {
      const [above, below] = [shown.rows[i - 1][0], shown.rows[i][0]];
      const c = json.comparisons.find((x) => x.players.includes(above) && x.players.includes(below));
      const tied = c.ci_low === null || (c.ci_low <= 0 && c.ci_high >= 0);
      assert.equal(shown.rows[i][1], shown.rows[i - 1][1] + (tied ? 0 : 1), above + " / " + below);
    }
    assert.ok(shown.ticks.length >= 2 && shown.ticks.every(Number.isFinite), shown.ticks.join());
    await page.close();
  });

  it("counts the games in a histogram past 1000 games a player", async () => {
    const big = path.join(scratch, "big");
    fs.mkdirSync(big);
    const [header, row] = fs.readFileSync(path.join(arenaDir, "results.csv"), "utf8").split("\n");
    const fields = row.split(",");
    const lines = [header];
    for (let g = 0; g < 1200; ++g) {
      for (const player of ["p", "q"]) {
        lines.push([player, "g" + g, ...fields.slice(2, 5), String((g * 37 + (player === "q" ? 5 : 0)) % 400), ...fields.slice(6)].join(","));
      }
    }
    fs.writeFileSync(path.join(big, "results.csv"), lines.join("\n") + "\n");
    execFileSync(glimmo, ["arena", "report", big, "--format", "html", "-o", path.join(big, "page.html")]);
    const page = await openPage("file://" + path.join(big, "page.html"));
    await page.waitForSelector("html[data-pictures]");
    const shown = await page.evaluate(() => ({
      shapes: Array.from(document.querySelectorAll("#spread svg")).map((svg) => svg.dataset.shape),
      ticks: document.querySelectorAll("#spread .spread-axis span").length,
      results: Number(document.documentElement.dataset.results),
    }));
    assert.deepEqual(shown.shapes, ["histogram", "histogram"]);
    assert.ok(shown.ticks >= 2);
    assert.equal(shown.results, 2400);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
