// The turns as the page shows them, re-played with the rules from the nearest
// checkpoint: the state at the start of a turn, and everything of one turn (its
// start, its move, every wave of its cascade).
function createTurns(game) {
  // The board shown, the cursors and the total so far at the start of a turn.
  // The last one computed is kept, so stepping on costs one move.
  let cached = null;
  function stateAt(turn) {
    const checkpoint = game.checkpointOf(turn);
    const from = cached && cached.turn <= turn && cached.turn >= checkpoint.turn ? cached : checkpoint;
    const board = Uint8Array.from(from.board);
    const cursors = Uint8Array.from(from.cursors);
    let total = from.total;
    for (let t = from.turn; t < turn; ++t) {
      rules.exchange(board, game.moveOf(t));
      total += rules.cascade(board, cursors, game.refill, game.maxWaves).points;
    }
    cached = { turn, board, cursors, total };
    return { turn, board: Uint8Array.from(board), cursors: Uint8Array.from(cursors), total };
  }

  const turnCache = new Map();
  function turnData(turn) {
    if (turnCache.has(turn)) return turnCache.get(turn);
    const start = stateAt(turn);
    const move = game.moveOf(turn);
    const recorded = game.recordedOf(turn);
    const result = { turn, shown: start.board, totalBefore: start.total, move, runTime: recorded.runTime,
                     recordedPoints: recorded.points === null ? null : Number(recorded.points),
                     remaining: game.moveCount - turn + 1, exchanged: null, waves: [], points: 0, cut: false };
    if (move) {
      const board = Uint8Array.from(start.board);
      rules.exchange(board, move);
      result.exchanged = Uint8Array.from(board);
      const played = rules.cascade(board, Uint8Array.from(start.cursors), game.refill, game.keptWaves,
                                   (wave) => result.waves.push(wave));
      result.points = played.points;
      result.cut = played.cut;
    }
    if (turnCache.size > 64) turnCache.clear();
    turnCache.set(turn, result);
    return result;
  }

  // The last wave of a turn that can be shown: -1 without a move, 0 for the
  // exchange alone.
  function lastWave(turn) {
    if (turn < 1) return -1;
    const d = turnData(turn);
    return d.move ? d.waves.length : -1;
  }

  return { turnData, lastWave };
}
