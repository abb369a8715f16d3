// The pictures of the points: per player, every game a dot over the points'
// range with the median and the quartiles; per game, a row of the players'
// points coloured against that game's best, each cell a link to its replay.
function drawSpread(byId, summary, players) {
  const ns = "http://www.w3.org/2000/svg";
  const width = 1000, height = 56;
  const box = byId("spread");
  const pointsOf = (p) => summary.points[p].filter((x) => x !== null);
  const indexOf = (name) => summary.players.indexOf(name);
  let low = Infinity, high = -Infinity;
  for (const name of players) for (const x of pointsOf(indexOf(name))) { low = Math.min(low, x); high = Math.max(high, x); }
  if (low > high) return;
  const span = Math.max(high - low, 1);
  const xOf = (points) => 10 + (points - low) / span * (width - 20);
  function quantile(sorted, q) {
    const at = (sorted.length - 1) * q, below = Math.floor(at);
    return below + 1 < sorted.length ? sorted[below] + (sorted[below + 1] - sorted[below]) * (at - below) : sorted[below];
  }
  function shape(name, attributes) {
    const element = document.createElementNS(ns, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
    return element;
  }
  for (const name of players) {
    const p = indexOf(name);
    const sorted = Float64Array.from(pointsOf(p)).sort();
    const row = document.createElement("div");
    row.className = "player";
    row.dataset.player = name;
    const label = document.createElement("div");
    label.className = "name";
    const q1 = quantile(sorted, 0.25), median = quantile(sorted, 0.5), q3 = quantile(sorted, 0.75);
    label.textContent = name + " (median " + median + ")";
    const svg = shape("svg", { viewBox: "0 0 " + width + " " + height, preserveAspectRatio: "none", role: "img",
      "aria-label": name + ": " + sorted.length + " games, quartiles " + q1 + ", " + median + ", " + q3 });
    svg.appendChild(shape("rect", { class: "box", x: xOf(q1), y: 3, width: Math.max(xOf(q3) - xOf(q1), 1), height: height - 6 }));
    let d = "";
    summary.points[p].forEach((x, g) => {
      if (x === null) return;
      const y = 6 + ((g * 2654435761) % 997) / 997 * (height - 14);  // spread the dots, the same every time
      d += "M" + (xOf(x) - 3).toFixed(1) + " " + y.toFixed(1) + "h6v6h-6z";
    });
    svg.appendChild(shape("path", { class: "dots", d }));
    svg.appendChild(shape("line", { class: "median", x1: xOf(median), x2: xOf(median), y1: 0, y2: height }));
    row.appendChild(label);
    row.appendChild(svg);
    box.appendChild(row);
  }
  const scale = document.createElement("p");
  scale.className = "scale";
  scale.textContent = "From " + low + " points at the left to " + high + " at the right.";
  box.appendChild(scale);
}

// The table of every game, a page of games at a time.
function drawGames(byId, summary, players, linkTo) {
  const PAGE = 250;
  const table = byId("games");
  const head = document.createElement("tr");
  const corner = document.createElement("th");
  corner.textContent = "game";
  head.appendChild(corner);
  for (const name of players) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = name;
    head.appendChild(th);
  }
  table.tHead.appendChild(head);
  const columns = players.map((name) => summary.players.indexOf(name));
  const pages = Math.max(1, Math.ceil(summary.games.length / PAGE));

  function cell(p, g, best) {
    const td = document.createElement("td");
    const points = summary.points[p][g];
    if (points === null) { td.textContent = "-"; return td; }
    const end = summary.endings[summary.ends[p][g]];
    td.dataset.player = summary.players[p];
    td.dataset.game = summary.games[g];
    td.dataset.points = String(points);
    const share = best > 0 ? Math.max(points, 0) / best : 1;
    td.style.background = "rgba(0, 114, 178, " + (0.08 + 0.62 * share).toFixed(3) + ")";
    if (share > 0.55) td.style.color = "#fff";
    if (points === best) td.className = "best";
    if (end.error) td.dataset.error = end.slug;
    const link = document.createElement("a");
    link.href = linkTo(summary.players[p], summary.games[g]);
    link.textContent = String(points);
    link.title = summary.players[p] + " on " + summary.games[g] + ": " + end.words;
    td.appendChild(link);
    return td;
  }
  function showPage(page) {
    const body = table.tBodies[0];
    body.textContent = "";
    for (let g = page * PAGE; g < Math.min(summary.games.length, (page + 1) * PAGE); ++g) {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      th.textContent = summary.games[g];
      tr.appendChild(th);
      let best = -Infinity;
      for (const p of columns) if (summary.points[p][g] !== null) best = Math.max(best, summary.points[p][g]);
      for (const p of columns) tr.appendChild(cell(p, g, best));
      body.appendChild(tr);
    }
    const nav = byId("games-pages");
    nav.textContent = "";
    if (pages === 1) return;
    nav.appendChild(document.createTextNode("Games " + (page * PAGE + 1) + " to " + Math.min(summary.games.length, (page + 1) * PAGE) + " of " + summary.games.length + " "));
    for (const [label, to] of [["Previous", page - 1], ["Next", page + 1]]) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = label;
      button.disabled = to < 0 || to >= pages;
      button.addEventListener("click", () => showPage(to));
      nav.appendChild(button);
    }
  }
  showPage(0);
}
