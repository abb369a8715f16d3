// The ranking: the report's table, one row per player in rank order, each value
// as the csv writes it; sortable by any column (a click or Enter on its
// heading); a column of an error kind only when some player has such a game.
function createRanking(byId, summary) {
  const table = byId("ranking");
  const shown = [];
  summary.columns.forEach((column, at) => {
    if (!column.error || summary.rows.some((row) => Number(row[at]) > 0)) shown.push({ ...column, at });
  });
  const headRow = document.createElement("tr");
  shown.forEach((column, i) => {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = column.heading;
    th.title = column.name;
    th.dataset.column = column.name;
    th.tabIndex = 0;
    th.addEventListener("click", () => sortBy(i));
    th.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      event.stopPropagation();
      sortBy(i);
    });
    headRow.appendChild(th);
  });
  table.tHead.appendChild(headRow);
  const body = table.tBodies[0];
  const rows = summary.rows.map((values) => {
    const tr = document.createElement("tr");
    tr.dataset.player = values[1];
    for (const column of shown) {
      const td = document.createElement("td");
      td.dataset.column = column.name;
      td.textContent = values[column.at];
      if (column.error && Number(values[column.at]) > 0) td.className = "error-count";
      tr.appendChild(td);
    }
    return { tr, values };
  });
  for (const row of rows) body.appendChild(row.tr);

  let sorted = { column: -1, ascending: true };
  function sortBy(i) {
    const column = shown[i];
    const ascending = sorted.column === i ? !sorted.ascending : column.name === "rank" || column.name === "player";
    sorted = { column: i, ascending };
    const key = column.name === "player" ? (row) => row.values[column.at] : (row) => Number(row.values[column.at]);
    const order = rows.slice().sort((a, b) => {
      const x = key(a), y = key(b);
      const by = x < y ? -1 : x > y ? 1 : 0;
      return (ascending ? by : -by) || Number(a.values[0]) - Number(b.values[0]);
    });
    for (const row of order) body.appendChild(row.tr);
    headRow.querySelectorAll("th").forEach((th, k) => {
      if (k === i) th.setAttribute("aria-sort", ascending ? "ascending" : "descending");
      else th.removeAttribute("aria-sort");
    });
  }
  // The players in rank order.
  return { players: summary.rows.map((values) => values[1]) };
}
