// The explorer's candidate table: the rows inside the brushes, sortable by
// any column.

const TABLE_COLUMNS = [
  {key: 'position', title: 'Position', unit: 'from 0'},
  {key: 'f1', title: FRONT_NAMES.f1, unit: FRONT_UNITS.f1},
  {key: 'f2', title: FRONT_NAMES.f2, unit: FRONT_UNITS.f2},
  {key: 'f3', title: FRONT_NAMES.f3, unit: FRONT_UNITS.f3},
  {key: 'rank', title: 'Front rank'},
];

// The table's columns: the fixed ones, then the columns of robustness.csv
// chosen as axes.
function tableColumns() {
  const robust = X.robustColumns(Boolean(explorer.robustness && explorer.robustness.thresholds));
  return TABLE_COLUMNS.concat(explorer.robustKeys.map((key) => {
    const column = robust.find((c) => c.key === key);
    // The values of robustness.csv are the weighted values of My_NSGA2.txt.
    const unit = key === 'share_meeting' ? column.unit : column.unit + ', weighted';
    return {key: key, title: column.title, unit: unit + ', over the ' + explorer.robustness.records + ' records', robust: true};
  }));
}

// A cell of robustness.csv: six decimals (the share in per cent, one), the full value on hover.
function robustCell(td, row, key) {
  const v = X.axisValue(row, key);
  td.textContent = key === 'share_meeting' && v !== null ? v.toFixed(1) : X.shownValue(v);
  td.title = 'full value: ' + X.fullValue(v);
}

// A value cell: six decimals shown, the full recomputed value on hover.
function valueCell(td, row, key) {
  td.textContent = X.shownValue(row[key]);
  const again = X.recomputedValues(row.objectives, C.objective_base);
  if (again) td.title = 'recomputed on this folder\'s data set: ' + X.fullValue(again[Number(key.slice(1)) - 1]);
}

function tableHead(table) {
  const head = document.createElement('thead');
  const tr = document.createElement('tr');
  const mark = document.createElement('th');
  mark.textContent = '';
  tr.appendChild(mark);
  for (const column of tableColumns()) {
    const th = document.createElement('th');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'sort';
    button.dataset.key = column.key;
    const arrow = explorer.sortKey === column.key ? (explorer.ascending ? ' ▲' : ' ▼') : '';
    button.textContent = column.title + arrow;
    th.setAttribute('aria-sort', explorer.sortKey === column.key ? (explorer.ascending ? 'ascending' : 'descending') : 'none');
    button.addEventListener('click', () => {
      Object.assign(explorer, X.nextSort(explorer.sortKey, explorer.ascending, column.key));
      drawTable();
    });
    th.appendChild(button);
    if (column.unit) {
      th.appendChild(document.createElement('br'));
      const unit = document.createElement('span');
      unit.className = 'unit';
      unit.textContent = column.unit;
      th.appendChild(unit);
    }
    tr.appendChild(th);
  }
  head.appendChild(tr);
  table.appendChild(head);
}

function drawTable() {
  const table = document.getElementById('candidate-table');
  const inside = X.filterRows(explorer.rows, explorer.brushes);
  const sorted = X.sortRows(inside, explorer.sortKey, explorer.ascending);
  table.replaceChildren();
  tableHead(table);
  const body = document.createElement('tbody');
  for (const row of X.listedRows(sorted, TABLE_LIMIT, explorer.selected)) {
    const tr = document.createElement('tr');
    tr.dataset.index = String(row.index);
    tr.dataset.position = String(row.position);
    const order = selectionOrder(row.index);
    if (order >= 0) {
      tr.className = 'selected';
      tr.style.setProperty('--mark', SELECT_COLOURS[order]);
    }
    if (row.picked) tr.classList.add('picked');
    const mark = document.createElement('td');
    mark.textContent = (order >= 0 ? '● ' : '') + (row.picked ? 'xinput.txt' : '');
    tr.appendChild(mark);
    for (const column of tableColumns()) {
      const td = document.createElement('td');
      if (column.key === 'position' || column.key === 'rank') td.textContent = String(row[column.key]);
      else if (column.robust) robustCell(td, row, column.key);
      else valueCell(td, row, column.key);
      tr.appendChild(td);
    }
    tr.tabIndex = 0;
    tr.addEventListener('click', () => choose(row.index));
    tr.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      choose(row.index);
    });
    body.appendChild(tr);
  }
  table.appendChild(body);
  const count = document.getElementById('table-count');
  count.dataset.count = String(inside.length);
  count.dataset.total = String(explorer.rows.length);
  let text = inside.length + ' of ' + explorer.rows.length + ' candidates inside the brushes.';
  if (inside.length > TABLE_LIMIT) {
    text += ' The table lists the first ' + TABLE_LIMIT + ' in this order (and the rule of xinput.txt and the selected ones further on); sort or brush to reach the others.';
  }
  count.textContent = text + ' Click a column title to sort, a row to select.';
}

