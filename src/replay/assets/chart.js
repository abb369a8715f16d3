// The chart under the board: the running total over the turns as a line
// (points, the scale on the left), the longest run time of each stretch of
// turns as bars (ms, the scale on the right), the turns along the bottom and a
// mark at the turn shown. A click on it picks a turn.
function createChart(byId, game, pick) {
  const svg = byId("chart");
  const width = 800, height = 200;  // the svg's viewBox
  const headroom = 8;               // above the highest value
  const n = game.turnCount;
  const ns = "http://www.w3.org/2000/svg";
  const now = document.createElementNS(ns, "line");
  function mark(turn) {
    if (n === 0) return;
    const x = ((turn - 0.5) / n * width).toFixed(2);
    now.setAttribute("x1", x);
    now.setAttribute("x2", x);
  }
  if (n === 0) {
    byId("chart-box").hidden = true;
    return { mark };
  }

  const played = game.movePoints();
  const times = game.runTimes();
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
  const pointsAxis = niceScale(total);
  const timeAxis = niceScale(Math.max(...maxTime));
  const y = (value, scale) => height - value / scale.top * (height - headroom);

  const bars = document.createElementNS(ns, "path");
  bars.setAttribute("class", "time");
  let d = "";
  const bw = width / buckets;
  const barWidth = Math.max(bw, 0.5).toFixed(2);
  for (let b = 0; b < buckets; ++b) {
    const h = height - y(maxTime[b], timeAxis);
    if (h > 0) d += "M" + (b * bw).toFixed(2) + " " + height + "h" + barWidth + "v-" + h.toFixed(2) + "h-" + barWidth + "z";
  }
  bars.setAttribute("d", d);
  svg.appendChild(bars);
  const line = document.createElementNS(ns, "polyline");
  line.setAttribute("class", "total");
  const points = [];
  for (let b = 0; b < buckets; ++b) points.push(((b + 1) * bw).toFixed(2) + "," + y(totals[b], pointsAxis).toFixed(2));
  line.setAttribute("points", "0," + height + " " + points.join(" "));
  svg.appendChild(line);
  now.setAttribute("class", "now");
  now.setAttribute("y1", "0");
  now.setAttribute("y2", String(height));
  svg.appendChild(now);
  svg.addEventListener("click", (event) => {
    const box = svg.getBoundingClientRect();
    pick(Math.floor((event.clientX - box.left) / box.width * n) + 1);
  });

  // The tick labels, placed in per cent of the chart's size.
  function ticks(id, values, place) {
    const axis = byId(id);
    axis.textContent = "";
    for (const value of values) {
      const label = document.createElement("span");
      label.textContent = String(value);
      place(label.style, value);
      axis.appendChild(label);
    }
  }
  const steps = (scale) => Array.from({ length: scale.top / scale.step + 1 }, (_, i) => i * scale.step);
  ticks("chart-points-axis", steps(pointsAxis), (style, v) => { style.top = (y(v, pointsAxis) / height * 100) + "%"; });
  ticks("chart-time-axis", steps(timeAxis), (style, v) => { style.top = (y(v, timeAxis) / height * 100) + "%"; });
  // Turn 1, then every step's multiple; each label under the middle of its turn.
  const turnStep = niceScale(n).step;
  const labelled = [1];
  for (let turn = turnStep; turn <= n; turn += turnStep) if (turn > 1) labelled.push(turn);
  ticks("chart-turn-axis", labelled, (style, turn) => { style.left = ((turn - 0.5) / n * 100) + "%"; });
  byId("chart-scale").textContent = "Total " + total + " points after " + played.length + " scoring turns; longest run " + Math.max(...maxTime) + " ms.";
  return { mark };
}

// The scale of an axis from 0 to at least `max`: about four steps of 1, 2 or
// 5 times a power of ten.
function niceScale(max) {
  if (!(max > 0)) return { step: 1, top: 1 };
  const rough = max / 4;
  const power = Math.pow(10, Math.floor(Math.log10(rough)));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
  const whole = Math.max(1, Math.round(step));
  return { step: whole, top: Math.ceil(max / whole) * whole };
}
