// Wires the arena page together. Its script stands before the games' data, so
// the ranking and the comparison are drawn while the rest of the file is still
// read; once it is all there, the game that the address names opens in the
// viewer and the pictures are drawn. html[data-ready]: the ranking is drawn
// (and the game the address named is open); html[data-pictures]: all is drawn.
const byId = (id) => document.getElementById(id);
const summary = JSON.parse(byId("arena-data").textContent);
byId("arena-title").textContent = summary.title;
byId("arena-facts").textContent = summary.players.length + " players, " + summary.games.length + " games; " +
  (summary.embedded ? "every game's replay is in the page." :
   "the games' replays would pass " + summary.replayLimit + " bytes: the page names the command that shows each.");
const ranking = createRanking(byId, summary);
createCompare(byId, summary);
createSequential(byId, summary);
const viewer = createGameViewer(byId, summary);
const namesGame = viewer.addressNamesGame();
let tableDrawn = false, loaded = false;
function markReady() {
  if (tableDrawn && (loaded || !namesGame)) document.documentElement.dataset.ready = "1";
}
requestAnimationFrame(() => {
  window.glimmoFirstTableMs = performance.now();
  tableDrawn = true;
  markReady();
});
function whenLoaded(then) {
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", then);
  else then();
}
whenLoaded(() => {
  viewer.openFromAddress();
  window.addEventListener("hashchange", () => viewer.openFromAddress());
  loaded = true;
  markReady();
  setTimeout(() => {
    drawSpread(byId, summary, ranking.players);
    drawGames(byId, summary, ranking.players, (player, game) => viewer.addressOf(player, game));
    window.glimmoAllDrawnMs = performance.now();
    document.documentElement.dataset.pictures = "1";
  }, 0);
});

// For scripts and tests: open a game in the viewer (once the page is all
// there: html[data-pictures]), and what it shows.
window.glimmoArena = {
  open: (player, game, turn, wave) => viewer.open(player, game, turn, wave),
  shown: () => {
    const current = viewer.current();
    return current && current.controls ? { player: current.player, game: current.game, ...current.controls.position() } : null;
  },
};
