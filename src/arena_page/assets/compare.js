// Which of two players is better, as the report computed it: wins, losses and
// ties of the later player (in the arena's order) against the earlier, the
// mean difference with its interval, and whether the data settle it. Drawn
// again with newer figures, it keeps the pair that was chosen.
function createCompare(byId, summary) {
  const box = byId("compare");
  const pickA = byId("compare-a"), pickB = byId("compare-b");
  const chosen = [pickA.value, pickB.value];
  const compared = new Set(summary.comparisons.flatMap((c) => c.players));
  const names = summary.players.filter((name) => compared.has(name));
  for (const pick of [pickA, pickB]) {
    pick.textContent = "";
    for (const name of names) {
      const option = document.createElement("option");
      option.value = name;
      option.textContent = name;
      pick.appendChild(option);
    }
    pick.onchange = () => show(pickA.value, pickB.value);
  }
  const two = (x) => (x === null ? "-" : x.toFixed(2));
  function line(text, className) {
    const p = document.createElement("p");
    p.textContent = text;
    if (className) p.className = className;
    box.appendChild(p);
  }

  function show(first, second) {
    box.textContent = "";
    for (const key of ["players", "meanDifference", "ciLow", "ciHigh"]) delete box.dataset[key];
    const c = summary.comparisons.find((x) => (x.players[0] === first && x.players[1] === second) ||
                                              (x.players[0] === second && x.players[1] === first));
    if (!c) { line(names.length < 2 ? "Two players with games are needed." : "Choose two different players."); return; }
    const [a, b] = c.players;
    box.dataset.players = a + "," + b;
    box.dataset.meanDifference = String(c.mean_difference);
    box.dataset.ciLow = c.ci_low === null ? "" : String(c.ci_low);
    box.dataset.ciHigh = c.ci_high === null ? "" : String(c.ci_high);
    const games = c.wins + c.losses + c.ties;
    line("On the " + games + " games both played, " + b + " scored more than " + a + " in " + c.wins +
         ", less in " + c.losses + " and the same in " + c.ties + ".");
    line("Mean difference " + b + " - " + a + ": " + two(c.mean_difference) + " points" +
         (c.ci_low === null ? "." : ", 95% interval " + two(c.ci_low) + " to " + two(c.ci_high) + " (" + c.method + ")."));
    let verdict;
    if (c.ci_low === null) verdict = "Too few games both played to tell: an interval needs two.";
    else if (c.ci_low > 0) verdict = "The data settle it: " + b + " scores more than " + a + " (the interval excludes 0).";
    else if (c.ci_high < 0) verdict = "The data settle it: " + a + " scores more than " + b + " (the interval excludes 0).";
    else verdict = "The data do not settle it: the interval holds 0, so the difference may be luck.";
    line(verdict, "verdict");
  }
  // The first pair by default.
  if (chosen.every((name) => names.includes(name)) && chosen[0] !== chosen[1]) [pickA.value, pickB.value] = chosen;
  else if (summary.comparisons.length > 0) [pickA.value, pickB.value] = summary.comparisons[0].players;
  show(pickA.value, pickB.value);
}
