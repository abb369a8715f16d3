// One player's game in the replay page's viewer, inside the arena page: the
// viewer's markup cloned afresh from its template for each game opened, with
// its own view, animation, controls and chart. The address names the game and
// follows the viewer: #player=P&game=G&turn=N&wave=K.
function createGameViewer(byId, summary) {
  const box = byId("viewer-box");
  const host = byId("viewer");
  const template = byId("viewer-template");
  let current = null;  // { player, game, controls }

  function addressOf(player, game, turn, wave) {
    let hash = "#player=" + encodeURIComponent(player) + "&game=" + encodeURIComponent(game);
    if (turn !== undefined && turn > 0) hash += "&turn=" + turn + (wave >= 0 ? "&wave=" + wave : "");
    return hash;
  }
  // {player, game, turn, wave} of the address; null when it names no game.
  function readAddress() {
    const fields = {};
    for (const part of location.hash.replace(/^#/, "").split("&")) {
      const at = part.indexOf("=");
      if (at < 0) continue;
      try { fields[part.slice(0, at)] = decodeURIComponent(part.slice(at + 1)); } catch (error) { return null; }
    }
    if (fields.player === undefined || fields.game === undefined) return null;
    const number = (text) => (text !== undefined && /^\d+$/.test(text) ? Number(text) : undefined);
    return { player: fields.player, game: fields.game, turn: number(fields.turn), wave: number(fields.wave) };
  }

  function show(id, on) { byId(id).hidden = !on; }
  function close() {
    if (current && current.controls) current.controls.stop();
    current = null;
    host.textContent = "";
    box.hidden = true;
  }
  // A game of a page that holds no records and that ended without an error:
  // its points, and the command that shows it from the page's list, read at
  // the first such game opened.
  let commands = null;
  function runWithoutData(p, g) {
    if (commands === null) commands = JSON.parse(byId("commands").textContent);
    return { error: false, message: "", stderr: "", points: summary.points[p][g], moves: null,
             refused: "", record: null, command: commands[p][g] };
  }

  // Opens a game (by the players' and games' names) at a turn and wave; false
  // when the arena has no such game.
  function open(player, game, turn, wave) {
    if (current && current.player === player && current.game === game) {
      if (current.controls && turn !== undefined) current.controls.goTo(turn, wave === undefined ? -1 : wave);
      return true;
    }
    const p = summary.players.indexOf(player), g = summary.games.indexOf(game);
    if (p < 0 || g < 0 || summary.points[p][g] === null) return false;
    const element = byId("run-" + p + "-" + g);
    close();
    const run = element ? JSON.parse(element.textContent) : runWithoutData(p, g);
    current = { player, game, controls: null };
    box.hidden = false;
    byId("viewer-heading").textContent = player + " on " + game + ": " + run.points + " points" +
      (run.moves === null ? "" : " in " + run.moves + " moves");
    show("run-error", run.error);
    byId("run-message").textContent = run.message;
    byId("run-stderr").textContent = run.stderr === "" ? "(nothing)" : run.stderr;
    show("run-command", run.record === null);
    if (run.record === null) {
      byId("run-command-text").textContent = (run.refused ? "(" + run.refused + ")\n" : "") + run.command;
      return true;
    }
    host.appendChild(template.content.cloneNode(true));
    byId("address-help").textContent = "The address follows the view: #player=P&game=G&turn=N&wave=K.";
    const data = { ...summary.limits, ...JSON.parse(byId("game-" + g).textContent), ...run.record,
                   title: player + " on " + game, gameFile: run.gameFile, recordFile: run.recordFile };
    const decoded = decodeGame(data);
    const turns = createTurns(decoded);
    const view = createView(byId, data, decoded, turns);
    const animation = createAnimation(view);
    let chart = null;
    const address = {
      read() {
        const at = readAddress();
        return at && at.player === player && at.game === game && at.turn !== undefined
          ? { turn: at.turn, wave: at.wave === undefined ? -1 : at.wave } : null;
      },
      of: (t, w) => addressOf(player, game, t, w),
    };
    const turnOutput = createTurnOutput(host, run, decoded.moveCount);
    const turnCommand = createTurnCommand(host, run);
    const controls = createControls(byId, decoded, turns, view, animation, (t) => {
      if (chart) chart.mark(t);
      turnOutput.show(t);
      turnCommand.show(t);
    }, address);
    current.controls = controls;
    controls.start();
    if (turn !== undefined) controls.goTo(turn, wave === undefined ? -1 : wave);
    else if (run.error && decoded.turnCount > 0) controls.goTo(decoded.turnCount, -1);  // where it failed
    chart = createChart(byId, decoded, (t) => controls.goTo(t, -1));
    chart.mark(controls.position().turn);
    turnOutput.show(controls.position().turn);
    turnCommand.show(controls.position().turn);
    return true;
  }

  function openFromAddress() {
    const at = readAddress();
    if (at) open(at.player, at.game, at.turn, at.wave);
  }

  byId("viewer-close").addEventListener("click", () => {
    close();
    history.replaceState(null, "", location.pathname + location.search);
  });
  return { open, openFromAddress, addressOf, close, current: () => current,
           addressNamesGame: () => readAddress() !== null };
}
