// The replay page's address: #turn=N, #turn=N&wave=K.
const turnAddress = {
  // {turn, wave} of the address, null when it names none.
  read() {
    const match = /^#turn=(\d+)(?:&wave=(\d+))?$/.exec(location.hash);
    return match ? { turn: Number(match[1]), wave: match[2] === undefined ? -1 : Number(match[2]) } : null;
  },
  // The address of a turn and wave (-1: the board as shown); "" for none.
  of(turn, wave) { return turn === 0 ? "" : "#turn=" + turn + (wave >= 0 ? "&wave=" + wave : ""); },
};

// Moving through the game: the position shown (a turn and a wave), stepping by
// turn and by wave, playing on by itself, the buttons, keys and slider, and the
// address (turnAddress, or one like it), which follows the position and sets it.
function createControls(byId, game, turns, view, animation, onShown, address) {
  const turnCount = game.turnCount;
  // Turn 1..turnCount (0 only for a game without turns), wave -1 for the board
  // as shown, 0 after the exchange, K after wave K.
  const position = { turn: turnCount > 0 ? 1 : 0, wave: -1 };

  function render() {
    animation.stop();
    view.show(position.turn, position.wave);
    if (position.turn === 0) return;
    byId("slider").value = String(position.turn);
    onShown(position.turn);
    writeAddress();
  }

  function writeAddress() {
    const hash = address.of(position.turn, position.wave);
    if (location.hash !== hash) history.replaceState(null, "", hash === "" ? location.pathname + location.search : hash);
  }
  function readAddress() {
    const at = address.read();
    if (!at || turnCount === 0) return false;
    go(at.turn, at.wave);
    return true;
  }
  function go(turn, wave) {
    if (turnCount === 0) { position.turn = 0; position.wave = -1; render(); return; }
    position.turn = Math.min(Math.max(1, Math.floor(turn) || 1), turnCount);
    position.wave = Math.min(Math.max(-1, wave), turns.lastWave(position.turn));
    render();
  }

  function speed() { return Number(byId("speed").value) || 1; }
  function land(wave) { position.wave = wave; render(); }

  function nextWave(animate, done) {
    if (position.turn === 0) return false;
    const last = turns.lastWave(position.turn);
    if (position.wave < last) {
      if (animate && position.wave >= 0) {
        const k = position.wave + 1;
        animation.playWave(turns.turnData(position.turn).waves[k - 1], k, 450 / speed(), land, done);
        return true;
      }
      position.wave += 1;
    } else if (position.turn < turnCount) {
      position.turn += 1; position.wave = -1;
    } else {
      return false;
    }
    render();
    if (done) done();
    return true;
  }
  function prevWave() {
    if (position.turn === 0) return;
    if (position.wave > -1) position.wave -= 1;
    else if (position.turn > 1) { position.turn -= 1; position.wave = turns.lastWave(position.turn); }
    render();
  }

  let playing = null;
  function setPlaying(on) {
    if (playing) { clearTimeout(playing); playing = null; }
    byId("play").textContent = on ? "Pause" : "Play";
    byId("play").setAttribute("aria-pressed", on ? "true" : "false");
    if (on) tick();
  }
  function tick() {
    playing = setTimeout(() => {
      const moved = nextWave(true, () => { if (playing) tick(); });
      if (!moved) setPlaying(false);
    }, 500 / speed());
  }
  function isPlaying() { return playing !== null; }

  const actions = {
    first: () => go(1, -1),
    last: () => go(turnCount, turns.lastWave(turnCount)),
    "prev-turn": () => go(position.turn - 1, -1),
    "next-turn": () => go(position.turn + 1, -1),
    "prev-wave": () => prevWave(),
    "next-wave": () => nextWave(true, null),
    play: () => setPlaying(!isPlaying()),
  };
  // Ends the listening to keys and to the address, for a page that replaces the viewer.
  const listening = new AbortController();
  function bind() {
    for (const id of Object.keys(actions)) {
      byId(id).addEventListener("click", () => {
        if (id !== "play") setPlaying(false);
        actions[id]();
      });
    }
    const slider = byId("slider");
    // A game without a turn has nothing to step through.
    for (const id of [...Object.keys(actions), "slider", "speed"]) byId(id).disabled = turnCount === 0;
    slider.min = turnCount > 0 ? "1" : "0";
    slider.max = String(turnCount);
    slider.addEventListener("input", () => { setPlaying(false); go(Number(slider.value), -1); });
    document.addEventListener("keydown", (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const inField = event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement;
      let action = null;
      switch (event.key) {
        case " ": action = "play"; break;
        case "ArrowLeft": action = event.shiftKey ? "prev-wave" : "prev-turn"; break;
        case "ArrowRight": action = event.shiftKey ? "next-wave" : "next-turn"; break;
        case "Home": action = "first"; break;
        case "End": action = "last"; break;
        default: return;
      }
      if (inField && event.target.id !== "slider" && action !== "play") return;
      event.preventDefault();
      if (action !== "play") setPlaying(false);
      actions[action]();
    }, { signal: listening.signal });
    window.addEventListener("hashchange", () => { setPlaying(false); readAddress(); }, { signal: listening.signal });
  }

  // Shows the position the address names, or the first one.
  function start() {
    bind();
    if (!readAddress()) go(position.turn, -1);
  }

  return {
    start,
    // Goes to a turn and wave (the board as shown by default), pausing play.
    goTo: (turn, wave) => { setPlaying(false); go(turn, wave === undefined ? -1 : wave); },
    position: () => ({ turn: position.turn, wave: position.wave }),
    // Stops playing and listening: the viewer is going away.
    stop: () => { setPlaying(false); animation.stop(); listening.abort(); },
  };
}
