// The sequential test of an arena played until settled, as the report computed
// it: the verdict for B - A after its pairs, what was tested, the estimate
// with its interval, and the statistic against its bounds. The section stays
// hidden for an arena that played every game.
function createSequential(byId, summary) {
  const test = summary.sequential_test;
  if (!test) return;
  const box = byId("sequential");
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
  line("Why this test: a game's points are sums over many moves, so the differences of two players on one game " +
       "are near normal, of a spread unknown beforehand and estimated as the pairs come (corrected for their skewness); " +
       "pairing removes how hard each game is, and the test stops as soon as the chosen error rates allow.");
}
