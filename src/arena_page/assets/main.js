// Wires the arena page together: the ranking first (then the page is ready),
// the comparison, the game named by the address in the viewer, and then the
// pictures, which may take longer for a large arena.
const byId = (id) => document.getElementById(id);
const summary = JSON.parse(byId("arena-data").textContent);
byId("arena-title").textContent = summary.title;
byId("arena-facts").textContent = summary.players.length + " players, " + summary.games.length + " games; " +
  (summary.embedded ? "every game's replay is in the page." :
   "the games' replays would pass " + summary.replayLimit + " bytes: the page names the command that shows each.");
const ranking = createRanking(byId, summary);
createCompare(byId, summary);
const viewer = createGameViewer(byId, summary);
viewer.openFromAddress();
window.addEventListener("hashchange", () => viewer.openFromAddress());
requestAnimationFrame(() => {
  window.glimmoFirstTableMs = performance.now();
  document.documentElement.dataset.ready = "1";
  setTimeout(() => {
    drawSpread(byId, summary, ranking.players);
    drawGames(byId, summary, ranking.players, (player, game) => viewer.addressOf(player, game));
    document.documentElement.dataset.pictures = "1";
  }, 0);
});

// For scripts and tests: open a game in the viewer, and what it shows.
window.glimmoArena = {
  open: (player, game, turn, wave) => viewer.open(player, game, turn, wave),
  shown: () => {
    const current = viewer.current();
    return current && current.controls ? { player: current.player, game: current.game, ...current.controls.position() } : null;
  },
};
