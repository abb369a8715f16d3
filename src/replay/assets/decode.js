// The game as page_data.cpp embeds it, decoded only as far as the page asks:
// the starting board and refill lines, the moves (two cells of 64 each), the
// recorded points and run times as comma-separated lists, and every `every`
// turns a checkpoint (board shown, refill cursors, total so far, where the
// turn's points and run time start in their lists).
function decodeGame(data) {
  const CELL_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const refill = data.refill.map((line) => Uint8Array.from(line, (ch) => ch.charCodeAt(0) - 48));
  let checkpoints = null;  // decoded at the first turn asked for

  function boardFromDigits(text, from) {
    const board = new Uint8Array(rules.CELLS);
    for (let i = 0; i < rules.CELLS; ++i) board[i] = text.charCodeAt(from + i) - 48;
    return board;
  }
  function cellOf(ch) { return CELL_DIGITS.indexOf(ch); }

  // {cell1, cell2}, or null for a turn without a move.
  function moveOf(turn) {
    const at = 2 * (turn - 1);
    if (at + 2 > data.moves.length) return null;
    return { cell1: cellOf(data.moves[at]), cell2: cellOf(data.moves[at + 1]) };
  }

  function decodeCheckpoints() {
    if (checkpoints) return checkpoints;
    checkpoints = data.checkpoints.split(";").map((entry) => {
      const [state, total, pointsAt, timesAt] = entry.split(",");
      const cursors = new Uint8Array(rules.SIZE);
      for (let c = 0; c < rules.SIZE; ++c) cursors[c] = parseInt(state.substr(rules.CELLS + 2 * c, 2), 16);
      return { board: boardFromDigits(state, 0), cursors, total: Number(total),
               pointsAt: Number(pointsAt), timesAt: Number(timesAt) };
    });
    return checkpoints;
  }
  // The checkpoint at or before a turn, with the turn it stands at.
  function checkpointOf(turn) {
    const k = Math.floor((turn - 1) / data.every);
    return { turn: k * data.every + 1, ...decodeCheckpoints()[k] };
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
  // The record's points and run time of a turn, as text, null where it has none.
  function recordedOf(turn) {
    const cp = checkpointOf(turn);
    const n = turn - cp.turn;
    return { points: fieldAfter(data.movePoints, cp.pointsAt, n),
             runTime: fieldAfter(data.runTimes, cp.timesAt, n) };
  }

  const numbers = (list) => (list === "" ? [] : list.split(",").map(Number));

  return {
    turnCount: data.turns,
    moveCount: data.moveCount,
    maxWaves: data.maxWaves,  // the judge's bound on one cascade
    keptWaves: data.keptWaves,  // the waves of one move that are shown
    refill,
    startBoard: () => boardFromDigits(data.board, 0),
    moveOf,
    checkpointOf,
    recordedOf,
    movePoints: () => numbers(data.movePoints),  // of the scoring turns, in order
    runTimes: () => numbers(data.runTimes),
  };
}
