// The explorer's candidate table: the rows inside the brushes, sortable by
// any column.

const TABLE_COLUMNS = [
  {key: 'position', title: 'Position'},
  {key: 'f1', title: 'f1: revenue', unit: 'p.u. × 100 GWh per year'},
  {key: 'f2', title: 'f2: guarantee rate', unit: '% of days'},
  {key: 'f3', title: 'f3: spill rate', unit: '% of released water'},
  {key: 'rank', title: 'Front rank'},
];

function tableHead(table) {
  const head = document.createElement('thead');
  const tr = document.createElement('tr');
  const mark = document.createElement('th');
  mark.textContent = '';
  tr.appendChild(mark);
  for (const column of TABLE_COLUMNS) {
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
    for (const column of TABLE_COLUMNS) {
      const td = document.createElement('td');
      const v = row[column.key];
      td.textContent = column.key === 'position' || column.key === 'rank' ? String(v) : v.toFixed(6);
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

