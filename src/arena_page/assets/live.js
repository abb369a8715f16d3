// The page served while the arena runs: it asks its server once a second for
// the arena's progress (state.json, a few hundred bytes) and, when results
// have come in since, for the newer summary with it, and draws it without a
// reload. Once the arena has ended the page says so and asks no more.
const LIVE_POLL_MS = 1000;
const LIVE_RETRY_MS = 3000;

function followLive(byId, redraw) {
  const token = new URLSearchParams(location.search).get("token") || "";
  const status = byId("live-status");
  status.hidden = false;
  let version = -1;
  function ask() {
    fetch("state.json?token=" + encodeURIComponent(token) + "&version=" + version, { cache: "no-store" })
      .then((response) => {
        if (!response.ok) throw new Error("the server answered " + response.status);
        return response.json();
      })
      .then((state) => {
        if (state.summary) {
          version = state.version;
          redraw(state.summary);
        }
        showProgress(byId, state);
        if (state.live) setTimeout(ask, LIVE_POLL_MS);
        else delete document.documentElement.dataset.live;
      })
      .catch((error) => {
        status.textContent = "The page cannot reach its server (" + error.message + "); trying again.";
        setTimeout(ask, LIVE_RETRY_MS);
      });
  }
  ask();
}

// The progress line and the latest errors, each name and message as text.
function showProgress(byId, state) {
  const p = state.progress;
  const of = p.planned === null ? "" : " of " + p.planned;
  let text;
  if (state.live) {
    text = "Running: " + p.results + of + " games played, " + p.errors + " ended in an error; " +
      (p.leftSeconds === null ? "time left not known yet." : "about " + formatDuration(p.leftSeconds) + " left.");
  } else {
    text = "The arena has ended: " + p.results + of + " games played, " + p.errors + " ended in an error.";
  }
  byId("live-status").textContent = text;
  const list = byId("live-errors");
  list.textContent = "";
  list.hidden = state.errors.length === 0;
  for (const error of state.errors) {
    const item = document.createElement("li");
    item.textContent = error.player + " on " + error.game + ": " + error.message;
    list.appendChild(item);
  }
}

function formatDuration(seconds) {
  const s = Math.round(seconds);
  if (s < 90) return s + " s";
  if (s < 90 * 60) return Math.round(s / 60) + " min";
  return (s / 3600).toFixed(1) + " h";
}
