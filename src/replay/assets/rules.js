// The game's rules as the page re-plays them, step for step those of the judge's
// engine. A board is 64 colours (1 to 6, 0 for an emptied cell), row by row
// from the top; the refill holds one line of colours per column, and a cursor
// per column names the next stone dealt from it. A move exchanges two cells;
// then waves run while a triple stands: a wave marks every window of three equal
// stones in a row or column, scores 3 points per window, lets the unmarked
// stones of each column fall to its bottom and fills the cells left above them
// from the column's refill line.
const rules = (() => {
  const SIZE = 8;
  const CELLS = SIZE * SIZE;
  const POINTS_PER_TRIPLE = 3;

  // Counts in marks, per cell, the windows holding it; returns the points.
  function markTriples(board, marks) {
    marks.fill(0);
    let points = 0;
    for (let r = 0; r + 2 < SIZE; ++r) {
      for (let c = 0; c < SIZE; ++c) {
        const i = r * SIZE + c;
        const v = board[i];
        if (v !== 0 && board[i + SIZE] === v && board[i + 2 * SIZE] === v) {
          ++marks[i]; ++marks[i + SIZE]; ++marks[i + 2 * SIZE];
          points += POINTS_PER_TRIPLE;
        }
      }
    }
    for (let r = 0; r < SIZE; ++r) {
      for (let c = 0; c + 2 < SIZE; ++c) {
        const i = r * SIZE + c;
        const v = board[i];
        if (v !== 0 && board[i + 1] === v && board[i + 2] === v) {
          ++marks[i]; ++marks[i + 1]; ++marks[i + 2];
          points += POINTS_PER_TRIPLE;
        }
      }
    }
    return points;
  }

  // The cursor is one byte: it wraps at 256, or at the end of a shorter line.
  function takeStone(refill, cursors, c) {
    const line = refill[c];
    const colour = line[cursors[c]];
    let next = (cursors[c] + 1) & 255;
    if (next >= line.length) next = 0;
    cursors[c] = next;
    return colour;
  }

  function collapseAndRefill(board, marks, cursors, refill) {
    for (let c = 0; c < SIZE; ++c) {
      let w = SIZE - 1;
      for (let r = SIZE - 1; r >= 0; --r) {
        const i = r * SIZE + c;
        if (marks[i] === 0) { board[w * SIZE + c] = board[i]; --w; }
      }
      for (let r = w; r >= 0; --r) board[r * SIZE + c] = takeStone(refill, cursors, c);
    }
  }

  // move: {cell1, cell2}, cells counted 0 to 63.
  function exchange(board, move) {
    const t = board[move.cell1];
    board[move.cell1] = board[move.cell2];
    board[move.cell2] = t;
  }

  // The waves after an exchange, on board and cursors in place, at most `limit`
  // of them. onWave, if given, gets each wave as {marks, points, before, after}
  // (copies). Returns the points and whether a triple still stood after the
  // limit (the cascade cut).
  function cascade(board, cursors, refill, limit, onWave) {
    const marks = new Uint32Array(CELLS);
    let points = 0;
    for (let waves = 0; ; ++waves) {
      const wavePoints = markTriples(board, marks);
      if (wavePoints === 0) return { points, cut: false };
      if (waves === limit) return { points, cut: true };
      const before = onWave ? Uint8Array.from(board) : null;
      collapseAndRefill(board, marks, cursors, refill);
      points += wavePoints;
      if (onWave) {
        onWave({ marks: Uint32Array.from(marks), points: wavePoints, before, after: Uint8Array.from(board) });
      }
    }
  }

  return { SIZE, CELLS, markTriples, collapseAndRefill, exchange, cascade };
})();
