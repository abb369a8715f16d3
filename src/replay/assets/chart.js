// The chart under the board: the running total over the turns as a line, the
// longest run time of each stretch of turns as bars, a mark at the turn shown.
// A click on it picks a turn.
function createChart(byId, game, pick) {
  const svg = byId("chart");
  const width = 800, height = 200;  // the svg's viewBox
  const played = game.movePoints();
  const times = game.runTimes();
  const n = Math.max(game.turnCount, 1);
  const buckets = Math.min(n, width);
  const totals = new Float64Array(buckets);
  const maxTime = new Float64Array(buckets);
  let total = 0;
  for (let t = 0; t < n; ++t) {
    const b = Math.floor(t * buckets / n);
    if (t < played.length) total += played[t];
    totals[b] = total;
    if (t < times.length && times[t] > maxTime[b]) maxTime[b] = times[t];
  }
  const top = Math.max(total, 1);
  const timeTop = Math.max(...maxTime, 1);
  const ns = "http://www.w3.org/2000/svg";
  const bars = document.createElementNS(ns, "path");
  bars.setAttribute("class", "time");
  let d = "";
  const bw = width / buckets;
  for (let b = 0; b < buckets; ++b) {
    const h = maxTime[b] / timeTop * (height * 0.35);
    if (h > 0) d += "M" + (b * bw).toFixed(2) + " " + height + "h" + Math.max(bw, 0.5).toFixed(2) + "v-" + h.toFixed(2) + "h-" + Math.max(bw, 0.5).toFixed(2) + "z";
  }
  bars.setAttribute("d", d);
  svg.appendChild(bars);
  const line = document.createElementNS(ns, "polyline");
  line.setAttribute("class", "total");
  const points = [];
  for (let b = 0; b < buckets; ++b) points.push(((b + 1) * bw).toFixed(2) + "," + (height - totals[b] / top * (height - 8)).toFixed(2));
  line.setAttribute("points", "0," + height + " " + points.join(" "));
  svg.appendChild(line);
  const now = document.createElementNS(ns, "line");
  now.setAttribute("class", "now");
  now.setAttribute("y1", "0");
  now.setAttribute("y2", String(height));
  svg.appendChild(now);
  svg.addEventListener("click", (event) => {
    const box = svg.getBoundingClientRect();
    pick(Math.floor((event.clientX - box.left) / box.width * n) + 1);
  });
  byId("chart-scale").textContent = "Total " + total + " points after " + played.length + " scoring turns; longest run " + timeTop + " ms.";

  function mark(turn) {
    const x = ((turn - 0.5) / n * width).toFixed(2);
    now.setAttribute("x1", x);
    now.setAttribute("x2", x);
  }
  return { mark };
}
