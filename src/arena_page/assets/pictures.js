// The pictures of the points: per player, the spread of its games' points over
// one scale with the median and the quartiles, every game a dot up to
// SPREAD_DOTS games and a histogram past them; per game, a row of the players'
// points coloured against that game's best, each cell a link to its replay.
const SPREAD_DOTS = 1000;
const SPREAD_BINS = 60;

function drawSpread(byId, summary, players) {
  const ns = "http://www.w3.org/2000/svg";
  const width = 1000, height = 56;
  const box = byId("spread");
  box.textContent = "";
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
  // Every game a dot, spread up and down the same way every time.
  function dots(p) {
    let d = "";
    summary.points[p].forEach((x, g) => {
      if (x === null) return;
      const y = 6 + ((g * 2654435761) % 997) / 997 * (height - 14);
      d += "M" + (xOf(x) - 3).toFixed(1) + " " + y.toFixed(1) + "h6v6h-6z";
    });
    return shape("path", { class: "dots", d });
  }
  // The games counted in bins of equal width, each bar's height its share of
  // the fullest bin.
  function histogram(sorted) {
    const counts = new Array(SPREAD_BINS).fill(0);
    for (const x of sorted) counts[Math.min(SPREAD_BINS - 1, Math.floor((x - low) / span * SPREAD_BINS))] += 1;
    const most = Math.max(...counts);
    const binWidth = (width - 20) / SPREAD_BINS;
    let d = "";
    counts.forEach((count, bin) => {
      if (count === 0) return;
      const h = Math.max(1, count / most * (height - 8));
      d += "M" + (10 + bin * binWidth).toFixed(1) + " " + (height - 2).toFixed(1) + "h" + binWidth.toFixed(1) + "v" + (-h).toFixed(1) + "h" + (-binWidth).toFixed(1) + "z";
    });
    return shape("path", { class: "bars", d });
  }
  let drewHistogram = false;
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
    const many = sorted.length > SPREAD_DOTS;
    drewHistogram = drewHistogram || many;
    const svg = shape("svg", { viewBox: "0 0 " + width + " " + height, preserveAspectRatio: "none", role: "img",
      "aria-label": name + ": " + sorted.length + " games, quartiles " + q1 + ", " + median + ", " + q3 });
    svg.dataset.shape = many ? "histogram" : "dots";
    svg.appendChild(shape("rect", { class: "box", x: xOf(q1), y: 3, width: Math.max(xOf(q3) - xOf(q1), 1), height: height - 6 }));
    svg.appendChild(many ? histogram(sorted) : dots(p));
    svg.appendChild(shape("line", { class: "median", x1: xOf(median), x2: xOf(median), y1: 0, y2: height }));
    row.appendChild(label);
    row.appendChild(svg);
    box.appendChild(row);
  }
  box.appendChild(spreadScale(low, high, (x) => xOf(x) / width * 100));
  const note = document.createElement("p");
  note.className = "scale";
  note.textContent = "Points from " + low + " at the left to " + high + " at the right" +
    (drewHistogram ? "; past " + SPREAD_DOTS + " games a player's games are counted in " + SPREAD_BINS +
                     " bins of equal width, each bar as high as its share of the fullest." : ".");
  box.appendChild(note);
}

// The points' scale under the pictures: a tick at each step of 1, 2 or 5 times
// a power of ten between the lowest and the highest points.
function spreadScale(low, high, percentOf) {
  const row = document.createElement("div");
  row.className = "player";
  const label = document.createElement("div");
  label.className = "name";
  label.textContent = "points";
  const axis = document.createElement("div");
  axis.className = "spread-axis";
  const step = niceScale(Math.max(high - low, 1)).step;
  for (let value = Math.ceil(low / step) * step; value <= high; value += step) {
    const tick = document.createElement("span");
    tick.textContent = String(value);
    tick.style.left = percentOf(value) + "%";
    axis.appendChild(tick);
  }
  row.appendChild(label);
  row.appendChild(axis);
  return row;
}

// The colour of a cell whose points are `share` of its game's best: more of
// the blue the nearer the best, on white; its text black or white, whichever
// stands out more (at least 4.5:1 on any background).
const CELL_BLUE = [0, 114, 178];
function cellColours(share) {
  const alpha = 0.08 + 0.62 * share;
  const rgb = CELL_BLUE.map((c) => Math.round(255 + (c - 255) * alpha));
  return { background: "rgb(" + rgb.join(", ") + ")", text: readableTextOn(rgb) };
}
function relativeLuminance(rgb) {
  const [r, g, b] = rgb.map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function readableTextOn(rgb) {
  const l = relativeLuminance(rgb);
  return (1.05 / (l + 0.05)) >= ((l + 0.05) / 0.05) ? "#fff" : "#000";
}

// The table of every game, a page of games at a time. `linkTo` is null when
// the page holds no game's details.
function drawGames(byId, summary, players, linkTo) {
  const PAGE = 250;
  const table = byId("games");
  table.tHead.textContent = "";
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
    td.dataset.heading = summary.players[p];
    const points = summary.points[p][g];
    if (points === null) { td.textContent = "-"; return td; }
    const end = summary.endings[summary.ends[p][g]];
    td.dataset.player = summary.players[p];
    td.dataset.game = summary.games[g];
    td.dataset.points = String(points);
    const colours = cellColours(best > 0 ? Math.max(points, 0) / best : 1);
    td.style.background = colours.background;
    td.style.color = colours.text;
    if (points === best) td.className = "best";
    if (end.error) td.dataset.error = end.slug;
    const label = summary.players[p] + " on " + summary.games[g] + ": " + end.words;
    if (linkTo === null) {
      const text = document.createElement("span");
      text.textContent = String(points);
      text.title = label;
      td.appendChild(text);
      return td;
    }
    const link = document.createElement("a");
    link.href = linkTo(summary.players[p], summary.games[g]);
    link.textContent = String(points);
    link.title = label;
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
