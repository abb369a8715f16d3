// Wires the page together: the embedded game decoded, its turns, the view, the
// animation, the controls and, once the first board is drawn, the chart.
const byId = (id) => document.getElementById(id);
const data = JSON.parse(byId("replay-data").textContent);
const game = decodeGame(data);
const turns = createTurns(game);
const view = createView(byId, data, game, turns);
const animation = createAnimation(view);
let chart = null;  // built after the first board
const controls = createControls(byId, game, turns, view, animation, (turn) => { if (chart) chart.mark(turn); }, turnAddress);
controls.start();
requestAnimationFrame(() => {
  window.glimmoFirstBoardMs = performance.now();
  document.documentElement.dataset.ready = "1";
  setTimeout(() => {
    chart = createChart(byId, game, (turn) => controls.goTo(turn, -1));
    chart.mark(controls.position().turn);
  }, 0);
});

// For scripts and tests: the same position and data the page shows.
window.glimmoReplay = {
  turnCount: game.turnCount,
  go: controls.goTo,
  view: controls.position,
  turn: (turn) => {
    const d = turns.turnData(turn);
    return { shown: Array.from(d.shown), exchanged: d.exchanged ? Array.from(d.exchanged) : null,
             waves: d.waves.map((w) => ({ marks: Array.from(w.marks), points: w.points, after: Array.from(w.after) })),
             points: d.points, totalBefore: d.totalBefore, cut: d.cut };
  },
};
