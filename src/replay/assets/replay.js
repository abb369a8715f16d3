"use strict";
// The replay page: decodes the embedded game only as far as the view needs it,
// re-plays moves with the game's rules (the same steps as the judge's engine),
// and draws the board, the facts of the turn, the chart and the controls.
(function () {
  const SIZE = 8;
  const CELLS = 64;
  const KEPT_WAVES = 1000;     // waves kept for showing one move
  const DIGITS64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  const data = JSON.parse(document.getElementById("replay-data").textContent);
  const MAX_WAVES = data.maxWaves;  // the judge's bound on one cascade
  const turnCount = data.turns;
  const refill = data.refill.map((line) => Uint8Array.from(line, (ch) => ch.charCodeAt(0) - 48));
  let checkpoints = null;

  // ---- the rules -------------------------------------------------------------
  function markTriples(board, marks) {
    marks.fill(0);
    let points = 0;
    for (let r = 0; r + 2 < SIZE; ++r) {
      for (let c = 0; c < SIZE; ++c) {
        const i = r * SIZE + c;
        const v = board[i];
        if (v !== 0 && board[i + SIZE] === v && board[i + 2 * SIZE] === v) {
          ++marks[i]; ++marks[i + SIZE]; ++marks[i + 2 * SIZE];
          points += 3;
        }
      }
    }
    for (let r = 0; r < SIZE; ++r) {
      for (let c = 0; c + 2 < SIZE; ++c) {
        const i = r * SIZE + c;
        const v = board[i];
        if (v !== 0 && board[i + 1] === v && board[i + 2] === v) {
          ++marks[i]; ++marks[i + 1]; ++marks[i + 2];
          points += 3;
        }
      }
    }
    return points;
  }

  function takeStone(cursors, c) {
    const sequence = refill[c];
    const colour = sequence[cursors[c]];
    let next = (cursors[c] + 1) & 255;
    if (next >= sequence.length) next = 0;
    cursors[c] = next;
    return colour;
  }

  function collapseAndRefill(board, marks, cursors) {
    for (let c = 0; c < SIZE; ++c) {
      let w = SIZE - 1;
      for (let r = SIZE - 1; r >= 0; --r) {
        const i = r * SIZE + c;
        if (marks[i] === 0) { board[w * SIZE + c] = board[i]; --w; }
      }
      for (let r = w; r >= 0; --r) board[r * SIZE + c] = takeStone(cursors, c);
    }
  }

  // ---- the embedded game -------------------------------------------------------
  function cellOf(ch) { return DIGITS64.indexOf(ch); }
  function moveOf(turn) {  // {cell1, cell2} or null
    const at = 2 * (turn - 1);
    if (at + 2 > data.moves.length) return null;
    return { cell1: cellOf(data.moves[at]), cell2: cellOf(data.moves[at + 1]) };
  }
  function boardFromDigits(text, from) {
    const board = new Uint8Array(CELLS);
    for (let i = 0; i < CELLS; ++i) board[i] = text.charCodeAt(from + i) - 48;
    return board;
  }
  function loadCheckpoints() {
    if (checkpoints) return checkpoints;
    checkpoints = data.checkpoints.split(";").map((entry) => {
      const [state, total, pointsAt, timesAt] = entry.split(",");
      const cursors = new Uint8Array(SIZE);
      for (let c = 0; c < SIZE; ++c) cursors[c] = parseInt(state.substr(CELLS + 2 * c, 2), 16);
      return { board: boardFromDigits(state, 0), cursors, total: Number(total),
               pointsAt: Number(pointsAt), timesAt: Number(timesAt) };
    });
    return checkpoints;
  }
  // The n-th comma-separated field of a list after the one starting at `from`.
  function fieldAfter(list, from, n) {
    let at = from;
    for (let k = 0; k < n; ++k) {
      at = list.indexOf(",", at);
      if (at < 0) return null;
      ++at;
    }
    if (at >= list.length && n > 0) return null;
    const end = list.indexOf(",", at);
    const text = list.substring(at, end < 0 ? list.length : end);
    return text === "" ? null : text;
  }

  // The state at the start of a turn: the board shown, the cursors, the total so
  // far. The last one computed is kept, so stepping on costs one move.
  let cached = null;
  function playFast(board, cursors, move) {
    const marks = new Uint32Array(CELLS);
    const t = board[move.cell1]; board[move.cell1] = board[move.cell2]; board[move.cell2] = t;
    let points = 0;
    for (let wave = 0; wave < MAX_WAVES; ++wave) {
      const p = markTriples(board, marks);
      if (p === 0) break;
      points += p;
      collapseAndRefill(board, marks, cursors);
    }
    return points;
  }
  function stateAt(turn) {
    const list = loadCheckpoints();
    const k = Math.floor((turn - 1) / data.every);
    let from;
    if (cached && cached.turn <= turn && cached.turn > k * data.every) {
      from = cached;
    } else {
      const cp = list[k];
      from = { turn: k * data.every + 1, board: cp.board, cursors: cp.cursors, total: cp.total };
    }
    const board = Uint8Array.from(from.board);
    const cursors = Uint8Array.from(from.cursors);
    let total = from.total;
    for (let t = from.turn; t < turn; ++t) total += playFast(board, cursors, moveOf(t));
    cached = { turn, board, cursors, total };
    return { turn, board: Uint8Array.from(board), cursors: Uint8Array.from(cursors), total };
  }
  function recordedOf(turn) {
    const cp = loadCheckpoints()[Math.floor((turn - 1) / data.every)];
    const n = (turn - 1) % data.every;
    return { points: fieldAfter(data.movePoints, cp.pointsAt, n),
             runTime: fieldAfter(data.runTimes, cp.timesAt, n) };
  }

  // Everything shown of one turn: its start, its move and every wave.
  const turnCache = new Map();
  function turnData(turn) {
    if (turnCache.has(turn)) return turnCache.get(turn);
    const start = stateAt(turn);
    const move = moveOf(turn);
    const recorded = recordedOf(turn);
    const result = { turn, shown: start.board, totalBefore: start.total, move, runTime: recorded.runTime,
                     recordedPoints: recorded.points === null ? null : Number(recorded.points),
                     remaining: data.moveCount - turn + 1, exchanged: null, waves: [], points: 0, cut: false };
    if (move) {
      const board = Uint8Array.from(start.board);
      const cursors = Uint8Array.from(start.cursors);
      const t = board[move.cell1]; board[move.cell1] = board[move.cell2]; board[move.cell2] = t;
      result.exchanged = Uint8Array.from(board);
      const marks = new Uint32Array(CELLS);
      for (;;) {
        const p = markTriples(board, marks);
        if (p === 0) break;
        if (result.waves.length === KEPT_WAVES) { result.cut = true; break; }
        const before = Uint8Array.from(board);
        const kept = Uint32Array.from(marks);
        collapseAndRefill(board, marks, cursors);
        result.waves.push({ marks: kept, points: p, before, after: Uint8Array.from(board) });
        result.points += p;
      }
    }
    if (turnCache.size > 64) turnCache.clear();
    turnCache.set(turn, result);
    return result;
  }
  function lastWave(turn) {
    if (turn < 1) return -1;
    const d = turnData(turn);
    return d.move ? d.waves.length : -1;
  }

  // ---- the view ----------------------------------------------------------------
  const $ = (id) => document.getElementById(id);
  const boardElement = $("board");
  const cells = [];
  function makeCell(colour) {
    const cell = document.createElement("div");
    cell.className = "cell";
    cell.dataset.colour = String(colour);
    const stone = document.createElement("span");
    stone.className = "stone";
    cell.appendChild(stone);
    return cell;
  }
  function buildBoard() {
    for (let r = 0; r < SIZE; ++r) {
      for (let c = 0; c < SIZE; ++c) {
        const cell = makeCell(0);  // empty until the first drawing
        cell.dataset.row = String(r + 1);
        cell.dataset.col = String(c + 1);
        cell.setAttribute("role", "gridcell");
        boardElement.appendChild(cell);
        cells.push(cell);
      }
    }
  }
  function setCell(i, colour, marked, moved) {
    const cell = cells[i];
    // Only what changes is touched: a jump redraws 64 cells.
    if (cell.dataset.colour !== String(colour)) {
      cell.dataset.colour = String(colour);
      cell.setAttribute("aria-label", "row " + r1(i) + " column " + c1(i) + ": " + (colour || "empty"));
    }
    if (marked !== cell.hasAttribute("data-mark")) {
      if (marked) cell.dataset.mark = "1"; else delete cell.dataset.mark;
    }
    if (moved !== cell.hasAttribute("data-moved")) {
      if (moved) cell.dataset.moved = "1"; else delete cell.dataset.moved;
    }
  }
  function r1(i) { return Math.floor(i / SIZE) + 1; }
  function c1(i) { return (i % SIZE) + 1; }
  function drawBoard(board, marks, moved) {
    for (let i = 0; i < CELLS; ++i) {
      setCell(i, board[i], marks ? marks[i] > 0 : false, moved ? (i === moved.cell1 || i === moved.cell2) : false);
    }
  }

  // The view: turn 1..turnCount (0 only for a game without turns), wave -1 for
  // the board as shown, 0 after the exchange, K after wave K.
  const view = { turn: turnCount > 0 ? 1 : 0, wave: -1 };
  let animation = null;

  function moveText(move) {
    return c1(move.cell1) + " " + r1(move.cell1) + " " + c1(move.cell2) + " " + r1(move.cell2) +
      "  (row " + r1(move.cell1) + " column " + c1(move.cell1) + " with row " + r1(move.cell2) + " column " + c1(move.cell2) + ")";
  }
  function render() {
    stopAnimation();
    const note = [];
    if (view.turn === 0) {
      drawBoard(boardFromDigits(data.board, 0), null, null);
      $("turn").textContent = "0";
      $("total").textContent = "0";
      $("note").textContent = "No turn was played.";
      return;
    }
    const d = turnData(view.turn);
    const w = view.wave;
    $("turn").textContent = String(view.turn);
    $("remaining").textContent = String(d.remaining);
    $("run-time").textContent = d.runTime === null ? "-" : d.runTime + " ms";
    $("move").textContent = d.move ? moveText(d.move) : "-";
    let total = d.totalBefore;
    for (let k = 0; k < w && k < d.waves.length; ++k) total += d.waves[k].points;
    $("total").textContent = String(total);
    $("move-points").textContent = d.move ? String(d.points) + (d.cut ? "+" : "") : "-";
    if (w < 0) {
      drawBoard(d.shown, null, d.move);
      $("wave").textContent = "board as shown";
      $("wave-points").textContent = "-";
    } else if (w === 0) {
      drawBoard(d.exchanged, d.waves.length > 0 ? d.waves[0].marks : null, d.move);
      $("wave").textContent = "after the exchange" + (d.waves.length ? ", wave 1 marked" : "");
      $("wave-points").textContent = d.waves.length ? String(d.waves[0].points) : "0";
    } else {
      const next = d.waves[w];
      drawBoard(d.waves[w - 1].after, next ? next.marks : null, null);
      $("wave").textContent = "after wave " + w + " of " + d.waves.length + (next ? ", wave " + (w + 1) + " marked" : "");
      $("wave-points").textContent = String(d.waves[w - 1].points);
    }
    if (!d.move && d.runTime === null && view.turn === turnCount && data.ending === "time-limit") note.push("The record stops after the board: the player ran longer than " + data.timeLimitMs + " ms, or the judge was stopped.");
    if (!d.move && d.runTime !== null && view.turn === turnCount) note.push("No move could be read from vystup.txt.");
    if (d.move && d.waves.length === 0) note.push("This move makes no triple.");
    if (d.cut) note.push("The cascade does not end; only its first " + KEPT_WAVES + " waves are shown.");
    if (d.move && !d.cut && d.recordedPoints !== null && d.recordedPoints !== d.points) note.push("The record says " + d.recordedPoints + " points.");
    $("note").textContent = note.join(" ");
    $("slider").value = String(view.turn);
    markChart();
    writeAddress();
  }

  function writeAddress() {
    const hash = view.turn === 0 ? "" : "#turn=" + view.turn + (view.wave >= 0 ? "&wave=" + view.wave : "");
    if (location.hash !== hash) history.replaceState(null, "", hash === "" ? location.pathname + location.search : hash);
  }
  function readAddress() {
    const match = /^#turn=(\d+)(?:&wave=(\d+))?$/.exec(location.hash);
    if (!match || turnCount === 0) return false;
    go(Number(match[1]), match[2] === undefined ? -1 : Number(match[2]));
    return true;
  }
  function go(turn, wave) {
    if (turnCount === 0) { view.turn = 0; view.wave = -1; render(); return; }
    view.turn = Math.min(Math.max(1, Math.floor(turn) || 1), turnCount);
    view.wave = Math.min(Math.max(-1, wave), lastWave(view.turn));
    render();
  }

  // ---- stepping and playing ----------------------------------------------------
  function speed() { return Number($("speed").value) || 1; }
  function stopAnimation() {
    if (animation) { clearTimeout(animation.timer); animation = null; }
    boardElement.dataset.phase = "settled";
  }
  // Wave k of the current turn: the marked stones vanish, then the rest fall and
  // the refill comes in from the top of each column.
  function animateWave(k, done) {
    const d = turnData(view.turn);
    const wave = d.waves[k - 1];
    const step = 450 / speed();
    const emptied = Uint8Array.from(wave.before);
    for (let i = 0; i < CELLS; ++i) if (wave.marks[i] > 0) emptied[i] = 0;
    drawBoard(emptied, null, null);
    $("wave").textContent = "wave " + k + ": the marked stones vanish, the rest fall";
    boardElement.dataset.phase = "vanished";
    animation = { timer: setTimeout(() => {
      for (let c = 0; c < SIZE; ++c) {
        let removed = 0;
        for (let r = SIZE - 1; r >= 0; --r) {
          const i = r * SIZE + c;
          if (wave.marks[i] > 0) { ++removed; continue; }
          fallTo(i, removed);
        }
        // rows 0..removed-1 are the refill stones, coming from above the board
        for (let r = 0; r < removed; ++r) fallFrom(r * SIZE + c, removed);
      }
      finishFall(k, step, done);
    }, step) };
  }
  const falls = new Int8Array(CELLS);
  function fallTo(i, removedBelow) {
    // the stone of cell i falls by the stones removed below it
    const target = i + removedBelow * SIZE;
    falls[target] = removedBelow;
  }
  function fallFrom(i, removed) { falls[i] = removed; }
  function finishFall(k, step, done) {
    view.wave = k;
    render();
    boardElement.dataset.phase = "falling";
    for (let i = 0; i < CELLS; ++i) {
      const stone = cells[i].firstChild;
      if (falls[i] > 0) {
        cells[i].classList.remove("fall");
        stone.style.transform = "translateY(-" + (falls[i] * 100 * 1.19) + "%)";
      }
    }
    void boardElement.offsetWidth;
    boardElement.style.setProperty("--fall", Math.round(step) + "ms");
    for (let i = 0; i < CELLS; ++i) {
      if (falls[i] > 0) { cells[i].classList.add("fall"); cells[i].firstChild.style.transform = ""; }
      falls[i] = 0;
    }
    animation = { timer: setTimeout(() => {
      for (const cell of cells) cell.classList.remove("fall");
      animation = null;
      boardElement.dataset.phase = "settled";
      if (done) done();
    }, step) };
  }

  function nextWave(animate, done) {
    if (view.turn === 0) return false;
    const last = lastWave(view.turn);
    if (view.wave < last) {
      if (animate && view.wave >= 0) { animateWave(view.wave + 1, done); return true; }
      view.wave += 1;
    } else if (view.turn < turnCount) {
      view.turn += 1; view.wave = -1;
    } else {
      return false;
    }
    render();
    if (done) done();
    return true;
  }
  function prevWave() {
    if (view.turn === 0) return;
    if (view.wave > -1) view.wave -= 1;
    else if (view.turn > 1) { view.turn -= 1; view.wave = lastWave(view.turn); }
    render();
  }

  let playing = null;
  function setPlaying(on) {
    if (playing) { clearTimeout(playing); playing = null; }
    $("play").textContent = on ? "Pause" : "Play";
    $("play").setAttribute("aria-pressed", on ? "true" : "false");
    if (on) tick();
  }
  function tick() {
    playing = setTimeout(() => {
      const moved = nextWave(true, () => { if (playing) tick(); });
      if (!moved) setPlaying(false);
    }, 500 / speed());
  }
  function isPlaying() { return playing !== null; }

  const actions = {
    first: () => go(1, -1),
    last: () => go(turnCount, lastWave(turnCount)),
    "prev-turn": () => go(view.turn - 1, -1),
    "next-turn": () => go(view.turn + 1, -1),
    "prev-wave": () => prevWave(),
    "next-wave": () => nextWave(true, null),
    play: () => setPlaying(!isPlaying()),
  };
  function bindControls() {
    for (const id of Object.keys(actions)) {
      $(id).addEventListener("click", () => {
        if (id !== "play") setPlaying(false);
        actions[id]();
      });
    }
    const slider = $("slider");
    slider.min = turnCount > 0 ? "1" : "0";
    slider.max = String(turnCount);
    slider.addEventListener("input", () => { setPlaying(false); go(Number(slider.value), -1); });
    document.addEventListener("keydown", (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const inField = event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement;
      let action = null;
      switch (event.key) {
        case " ": action = "play"; break;
        case "ArrowLeft": action = event.shiftKey ? "prev-wave" : "prev-turn"; break;
        case "ArrowRight": action = event.shiftKey ? "next-wave" : "next-turn"; break;
        case "Home": action = "first"; break;
        case "End": action = "last"; break;
        default: return;
      }
      if (inField && event.target.id !== "slider" && action !== "play") return;
      event.preventDefault();
      if (action !== "play") setPlaying(false);
      actions[action]();
    });
    window.addEventListener("hashchange", () => { setPlaying(false); readAddress(); });
  }

  // ---- the chart ------------------------------------------------------------------
  let chartScale = null;
  function buildChart() {
    const svg = $("chart");
    const width = 800, height = 200;
    const played = data.movePoints === "" ? [] : data.movePoints.split(",").map(Number);
    const times = data.runTimes === "" ? [] : data.runTimes.split(",").map(Number);
    const n = Math.max(turnCount, 1);
    const buckets = Math.min(n, width);
    const totals = new Float64Array(buckets);
    const maxTime = new Float64Array(buckets);
    let total = 0;
    for (let t = 0; t < n; ++t) {
      const b = Math.floor(t * buckets / n);
      if (t < played.length) total += played[t];
      totals[b] = total;
      if (t < times.length && times[t] > maxTime[b]) maxTime[b] = times[t];
    }
    const top = Math.max(total, 1);
    const timeTop = Math.max(...maxTime, 1);
    const ns = "http://www.w3.org/2000/svg";
    const bars = document.createElementNS(ns, "path");
    bars.setAttribute("class", "time");
    let d = "";
    const bw = width / buckets;
    for (let b = 0; b < buckets; ++b) {
      const h = maxTime[b] / timeTop * (height * 0.35);
      if (h > 0) d += "M" + (b * bw).toFixed(2) + " " + height + "h" + Math.max(bw, 0.5).toFixed(2) + "v-" + h.toFixed(2) + "h-" + Math.max(bw, 0.5).toFixed(2) + "z";
    }
    bars.setAttribute("d", d);
    svg.appendChild(bars);
    const line = document.createElementNS(ns, "polyline");
    line.setAttribute("class", "total");
    const points = [];
    for (let b = 0; b < buckets; ++b) points.push(((b + 1) * bw).toFixed(2) + "," + (height - totals[b] / top * (height - 8)).toFixed(2));
    line.setAttribute("points", "0," + height + " " + points.join(" "));
    svg.appendChild(line);
    const now = document.createElementNS(ns, "line");
    now.setAttribute("class", "now");
    now.setAttribute("y1", "0");
    now.setAttribute("y2", String(height));
    svg.appendChild(now);
    chartScale = { now, n, width };
    svg.addEventListener("click", (event) => {
      const box = svg.getBoundingClientRect();
      const turn = Math.floor((event.clientX - box.left) / box.width * n) + 1;
      setPlaying(false);
      go(turn, -1);
    });
    $("chart-scale").textContent = "Total " + total + " points after " + played.length + " scoring turns; longest run " + timeTop + " ms.";
    markChart();
  }
  function markChart() {
    if (!chartScale) return;
    const x = ((view.turn - 0.5) / chartScale.n * chartScale.width).toFixed(2);
    chartScale.now.setAttribute("x1", x);
    chartScale.now.setAttribute("x2", x);
  }

  function fillStatic() {
    $("title").textContent = data.title;
    $("files").textContent = "Game " + data.gameFile + ", record " + data.recordFile;
    $("turn-count").textContent = String(turnCount);
    $("ending").textContent = data.endMessage;
    $("summary").textContent = (data.endReason ? data.endReason + " " : "") +
      "Moves played: " + data.movesPlayed + ", points: " + data.totalPoints + ".";
    const legend = $("legend");
    for (let colour = 1; colour <= 6; ++colour) {
      const item = document.createElement("li");
      item.appendChild(makeCell(colour));
      item.appendChild(document.createTextNode(String(colour)));
      legend.appendChild(item);
    }
  }

  buildBoard();
  fillStatic();
  bindControls();
  if (!readAddress()) go(view.turn, -1);
  requestAnimationFrame(() => {
    window.glimmoFirstBoardMs = performance.now();
    document.documentElement.dataset.ready = "1";
    setTimeout(buildChart, 0);
  });

  // For scripts and tests: the same view and data the page shows.
  window.glimmoReplay = {
    turnCount,
    go: (turn, wave) => { setPlaying(false); go(turn, wave === undefined ? -1 : wave); },
    view: () => ({ turn: view.turn, wave: view.wave }),
    turn: (turn) => {
      const d = turnData(turn);
      return { shown: Array.from(d.shown), exchanged: d.exchanged ? Array.from(d.exchanged) : null,
               waves: d.waves.map((w) => ({ marks: Array.from(w.marks), points: w.points, after: Array.from(w.after) })),
               points: d.points, totalBefore: d.totalBefore, cut: d.cut };
    },
  };
})();
