// The view: the board's 64 cells, the facts of the turn and wave shown, and the
// facts of the game that do not change.
function createView(byId, data, game, turns) {
  const { SIZE, CELLS } = rules;
  const board = byId("board");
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
        board.appendChild(cell);
        cells.push(cell);
      }
    }
  }
  function r1(i) { return Math.floor(i / SIZE) + 1; }
  function c1(i) { return (i % SIZE) + 1; }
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
  function drawBoard(colours, marks, moved) {
    for (let i = 0; i < CELLS; ++i) {
      setCell(i, colours[i], marks ? marks[i] > 0 : false, moved ? (i === moved.cell1 || i === moved.cell2) : false);
    }
  }

  function moveText(move) {
    return c1(move.cell1) + " " + r1(move.cell1) + " " + c1(move.cell2) + " " + r1(move.cell2) +
      "  (row " + r1(move.cell1) + " column " + c1(move.cell1) + " with row " + r1(move.cell2) + " column " + c1(move.cell2) + ")";
  }
  function text(id, value) { byId(id).textContent = value; }

  // Turn 1..turnCount (0 only for a game without turns); wave -1 for the board
  // as shown, 0 after the exchange, K after wave K.
  function show(turn, w) {
    if (turn === 0) {
      drawBoard(game.startBoard(), null, null);
      text("turn", "0");
      text("total", "0");
      text("wave", "the game's starting board");
      text("note", "No turn was played: the game ended before its first move (see Ending below), so there is nothing to step through.");
      return;
    }
    const d = turns.turnData(turn);
    text("turn", String(turn));
    text("remaining", String(d.remaining));
    text("run-time", d.runTime === null ? "-" : d.runTime + " ms");
    text("move", d.move ? moveText(d.move) : "-");
    let total = d.totalBefore;
    for (let k = 0; k < w && k < d.waves.length; ++k) total += d.waves[k].points;
    text("total", String(total));
    text("move-points", d.move ? String(d.points) + (d.cut ? "+" : "") : "-");
    // "Last wave" is always the wave just played, "marked wave" the one whose
    // triples are marked on the board, to be played next.
    const marked = w < 0 ? null : d.waves[w] || null;
    text("wave-points", w > 0 ? String(d.waves[w - 1].points) : "-");
    text("marked-points", marked ? String(marked.points) : "-");
    if (w < 0) {
      drawBoard(d.shown, null, d.move);
      text("wave", "as the player was shown it");
    } else if (w === 0) {
      drawBoard(d.exchanged, marked ? marked.marks : null, d.move);
      text("wave", "after the exchange" + (marked ? ", wave 1 marked" : ""));
    } else {
      drawBoard(d.waves[w - 1].after, marked ? marked.marks : null, null);
      text("wave", "after wave " + w + " of " + d.waves.length + (marked ? ", wave " + (w + 1) + " marked" : ""));
    }
    const note = [];
    const last = turn === game.turnCount;
    if (!d.move && d.runTime === null && last && data.ending === "time-limit") note.push("The record stops after the board: the player ran longer than " + data.timeLimitMs + " ms, or the judge was stopped.");
    if (!d.move && d.runTime !== null && last) note.push("No move could be read from vystup.txt.");
    if (d.move && d.waves.length === 0) note.push("This move makes no triple.");
    if (d.cut) note.push("The cascade does not end; only its first " + game.keptWaves + " waves are shown.");
    if (d.move && !d.cut && d.recordedPoints !== null && d.recordedPoints !== d.points) note.push("The record says " + d.recordedPoints + " points.");
    text("note", note.join(" "));
  }

  // The first half of wave k of a turn: its marked stones gone, before the fall.
  function showVanished(wave, k) {
    const emptied = Uint8Array.from(wave.before);
    for (let i = 0; i < CELLS; ++i) if (wave.marks[i] > 0) emptied[i] = 0;
    drawBoard(emptied, null, null);
    text("wave", "wave " + k + ": the marked stones vanish, the rest fall");
  }

  function fillStatic() {
    text("title", data.title);
    text("files", "Game " + data.gameFile + ", record " + data.recordFile);
    text("turn-count", String(game.turnCount));
    text("ending", data.endMessage);
    text("summary", (data.endReason ? data.endReason + " " : "") +
      "Moves played: " + data.movesPlayed + ", points: " + data.totalPoints + ".");
    const legend = byId("legend");
    for (let colour = 1; colour <= data.colours; ++colour) {
      const item = document.createElement("li");
      item.appendChild(makeCell(colour));
      item.appendChild(document.createTextNode(String(colour)));
      legend.appendChild(item);
    }
  }

  buildBoard();
  fillStatic();
  return { board, cells, show, showVanished };
}
