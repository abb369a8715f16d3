// Wires the arena page together. Its script stands before the games' data, so
// the ranking and the comparison are drawn while the rest of the file is still
// read; once it is all there, the game that the address names opens in the
// viewer and the pictures are drawn. html[data-ready]: the ranking is drawn
// (and the game the address named is open); html[data-pictures]: all is drawn;
// html[data-results]: the number of results shown; html[data-live]: served
// while the arena runs, the page following it.
const byId = (id) => document.getElementById(id);
const summary = JSON.parse(byId("arena-data").textContent);
showFacts(byId, summary);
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
  openAddressInView(byId, summary, viewer);
  window.addEventListener("hashchange", () => openAddressInView(byId, summary, viewer));
  loaded = true;
  markReady();
  setTimeout(() => {
    drawSpread(byId, summary, ranking.players);
    drawGames(byId, summary, ranking.players, summary.details ? (player, game) => viewer.addressOf(player, game) : null);
    window.glimmoAllDrawnMs = performance.now();
    // The pictures drawn above the viewer have pushed it down.
    if (namesGame) scrollToViewer(byId);
    document.documentElement.dataset.pictures = "1";
    if (document.documentElement.dataset.live !== undefined) {
      followLive(byId, (next) => redrawSummary(byId, next, viewer));
    }
  }, 0);
});

// The title, and what the page holds: how many games were played (of how
// many, when not all were) and whether their replays are in it.
function showFacts(byId, summary) {
  byId("arena-title").textContent = summary.title;
  const all = summary.planned === null || summary.results >= summary.planned;
  const played = all ? summary.results + " games played" :
    summary.results + " of the arena's " + summary.planned + " games played";
  let holds;
  if (!summary.details) {
    holds = "with so many results the page holds each game's points but no game's replay or message; " +
      "the errors: " + summary.errorsCommand;
  } else if (summary.embedded) {
    holds = (all ? "every game's replay is in the page." : "the replay of every game played is in the page.");
  } else {
    holds = "the games' replays would pass " + summary.replayLimit + " bytes: the page names the command that shows each.";
  }
  if (summary.sinceLoaded && summary.details) holds += " A game finished since the page was loaded opens after a reload.";
  byId("arena-facts").textContent = summary.players.length + " players, " + summary.games.length + " games; " +
    played + "; " + holds;
  document.documentElement.dataset.results = String(summary.results);
}

// Opens the game the address names, when the page holds the games' details,
// and brings the viewer into view.
function openAddressInView(byId, summary, viewer) {
  if (!summary.details || !viewer.addressNamesGame()) return;
  viewer.openFromAddress();
  scrollToViewer(byId);
}
function scrollToViewer(byId) {
  const box = byId("viewer-box");
  if (!box.hidden) box.scrollIntoView({ block: "start" });
}

// Draws the figures again from a newer summary (of the live page): the facts,
// the ranking, the comparison, the test and the pictures. The viewer keeps
// the games the page held when it was opened.
function redrawSummary(byId, next, viewer) {
  for (const key of ["details", "embedded", "replayLimit", "errorsCommand"]) next[key] = summary[key];
  next.sinceLoaded = true;
  showFacts(byId, next);
  const players = createRanking(byId, next).players;
  createCompare(byId, next);
  createSequential(byId, next);
  drawSpread(byId, next, players);
  drawGames(byId, next, players, next.details ? (player, game) => viewer.addressOf(player, game) : null);
}

// For scripts and tests: open a game in the viewer (once the page is all
// there: html[data-pictures]), and what it shows.
window.glimmoArena = {
  open: (player, game, turn, wave) => viewer.open(player, game, turn, wave),
  shown: () => {
    const current = viewer.current();
    return current && current.controls ? { player: current.player, game: current.game, ...current.controls.position() } : null;
  },
};
