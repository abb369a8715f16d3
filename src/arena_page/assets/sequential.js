// The sequential test of an arena played until settled, as the report computed
// it: the verdict for B - A after its pairs, what was tested, the estimate
// with its interval, and the statistic against its bounds. The section stays
// hidden for an arena that played every game.
function createSequential(byId, summary) {
  const test = summary.sequential_test;
  if (!test) return;
  const box = byId("sequential");
  box.textContent = "";
  byId("sequential-box").hidden = false;
  const [a, b] = test.players;
  const two = (x) => (x === null ? "-" : x.toFixed(2));
  const three = (x) => x.toFixed(3);
  box.dataset.verdict = test.verdict;
  box.dataset.pairs = String(test.pairs);
  box.dataset.players = a + "," + b;
  function line(text, className) {
    const p = document.createElement("p");
    p.textContent = text;
    if (className) p.className = className;
    box.appendChild(p);
  }
  const verdicts = {
    "better": b + " is better than " + a + " by at least " + test.d1 + " points a game",
    "not better": b + " is not better than " + a + " by more than " + test.d0 + " points a game",
    "not settled": "Not settled: the games ran out (or the arena was stopped) before the test could decide",
  };
  line(verdicts[test.verdict] + ", after " + test.pairs + " pairs (both players on one game).", "verdict");
  line("Tested: the mean of " + b + " - " + a + " is at most " + test.d0 + " points (H0) against at least " +
       test.d1 + " (H1), wrongly \"better\" at most " + test.alpha + " of the time, wrongly \"not better\" at most " +
       test.beta + "; no verdict before " + test.minimum_pairs + " pairs.");
  line("Mean difference " + b + " - " + a + ": " + two(test.mean_difference) + " points" +
       (test.ci_low === null ? "." : ", 95% t-interval " + two(test.ci_low) + " to " + two(test.ci_high) +
        " (not widened for the stopping)."));
  line("Statistic " + three(test.statistic) + " against the bounds " + three(test.lower_bound) + " (\"not better\") and " +
       three(test.upper_bound) + " (\"better\"); " + test.method + ".");
  box.appendChild(statisticGauge(test));
  line("Why this test: a game's points are sums over many moves, so the differences of two players on one game " +
       "are near normal, of a spread unknown beforehand and estimated as the pairs come (corrected for their skewness); " +
       "pairing removes how hard each game is, and the test stops as soon as the chosen error rates allow.");
}

// The statistic between its bounds on a scale: the lower bound at the left
// ("not better"), the upper at the right ("better"), 0 where it falls
// between them, the statistic a mark held inside the scale's ends.
function statisticGauge(test) {
  const low = test.lower_bound, high = test.upper_bound;
  const percentOf = (x) => (Math.min(Math.max(x, low), high) - low) / (high - low) * 100;
  const gauge = document.createElement("div");
  gauge.className = "gauge";
  gauge.setAttribute("role", "img");
  gauge.setAttribute("aria-label", "statistic " + test.statistic.toFixed(3) + " between " + low.toFixed(3) + " and " + high.toFixed(3));
  const bar = document.createElement("div");
  bar.className = "gauge-bar";
  const mark = document.createElement("div");
  mark.className = "gauge-mark";
  mark.style.left = percentOf(test.statistic) + "%";
  bar.appendChild(mark);
  gauge.appendChild(bar);
  const scale = document.createElement("div");
  scale.className = "spread-axis";
  for (const [value, words] of [[low, " not better"], [0, ""], [high, " better"]]) {
    if (value < low || value > high) continue;
    const tick = document.createElement("span");
    tick.textContent = value.toFixed(3) + words;
    tick.style.left = percentOf(value) + "%";
    scale.appendChild(tick);
  }
  gauge.appendChild(scale);
  return gauge;
}
