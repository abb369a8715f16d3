// The ranking: the report's table, one row per player in rank order, each value
// as the csv writes it; sortable by any column (a click or Enter on its
// heading); a column of an error kind only when some player has such a game.
// Each row shows its band of players the data cannot tell apart.
function createRanking(byId, summary) {
  const table = byId("ranking");
  table.tHead.textContent = "";
  table.tBodies[0].textContent = "";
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
      td.dataset.heading = column.heading;
      td.textContent = values[column.at];
      if (column.error && Number(values[column.at]) > 0) td.className = "error-count";
      tr.appendChild(td);
    }
    return { tr, values };
  });
  showBands(headRow, rows.map((row) => row.tr), summary.bands);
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
    headRow.querySelectorAll("th").forEach((th) => {
      if (th.dataset.column === column.name) th.setAttribute("aria-sort", ascending ? "ascending" : "descending");
      else th.removeAttribute("aria-sort");
    });
  }
  // The players in rank order.
  return { players: summary.rows.map((values) => values[1]) };
}

// A column of bands after the rank: each band's number in each of its rows,
// the rows of every other band shaded, and a band of one player marked as
// told apart from its neighbours.
function showBands(headRow, rows, bands) {
  const th = document.createElement("th");
  th.scope = "col";
  th.textContent = "band";
  th.dataset.column = "band";
  th.title = "Neighbours in one band cannot be told apart: the 95% interval of each two's difference holds 0";
  headRow.insertBefore(th, headRow.children[1] || null);
  const size = new Map();
  for (const band of bands) size.set(band, (size.get(band) || 0) + 1);
  rows.forEach((tr, i) => {
    const band = bands[i];
    tr.dataset.band = String(band);
    if (band % 2 === 0) tr.classList.add("band-shaded");
    const td = document.createElement("td");
    td.dataset.column = "band";
    td.dataset.heading = "band";
    td.textContent = size.get(band) > 1 ? band + " (tied)" : String(band);
    tr.insertBefore(td, tr.children[1] || null);
  });
}
