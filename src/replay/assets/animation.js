// One wave played out on the board: its marked stones vanish, then the rest fall
// and the refill comes in from above each column. The board's data-phase says
// where it stands: vanished, falling, settled.
function createAnimation(view) {
  const { SIZE, CELLS } = rules;
  const falls = new Int8Array(CELLS);  // per cell, the rows its stone falls by
  let timer = null;

  function stop() {
    if (timer !== null) { clearTimeout(timer); timer = null; }
    view.board.dataset.phase = "settled";
  }

  function measureFalls(marks) {
    for (let c = 0; c < SIZE; ++c) {
      let removed = 0;
      for (let r = SIZE - 1; r >= 0; --r) {
        const i = r * SIZE + c;
        if (marks[i] > 0) { ++removed; continue; }
        falls[i + removed * SIZE] = removed;  // the stone of cell i falls by the stones removed below it
      }
      // rows 0..removed-1 are the refill stones, coming from above the board
      for (let r = 0; r < removed; ++r) falls[r * SIZE + c] = removed;
    }
  }

  // Wave k ({marks, before}) of the turn shown, each half taking `step` ms.
  // land(k) shows the view after the wave (and stops this animation: the fall
  // starts after it); done, if given, is called when the stones have settled.
  function playWave(wave, k, step, land, done) {
    view.showVanished(wave, k);
    view.board.dataset.phase = "vanished";
    timer = setTimeout(() => {
      measureFalls(wave.marks);
      land(k);
      fall(step, done);
    }, step);
  }

  function fall(step, done) {
    const { board, cells } = view;
    board.dataset.phase = "falling";
    for (let i = 0; i < CELLS; ++i) {
      if (falls[i] > 0) {
        cells[i].classList.remove("fall");
        cells[i].firstChild.style.transform = "translateY(-" + (falls[i] * 100 * 1.19) + "%)";
      }
    }
    void board.offsetWidth;
    board.style.setProperty("--fall", Math.round(step) + "ms");
    for (let i = 0; i < CELLS; ++i) {
      if (falls[i] > 0) { cells[i].classList.add("fall"); cells[i].firstChild.style.transform = ""; }
      falls[i] = 0;
    }
    timer = setTimeout(() => {
      for (const cell of cells) cell.classList.remove("fall");
      timer = null;
      board.dataset.phase = "settled";
      if (done) done();
    }, step);
  }

  return { playWave, stop };
}
