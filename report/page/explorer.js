// The candidate explorer: its state (rows, brushes, selection, table order),
// choosing a candidate, and redrawing its parts when the state changes. The
// parallel coordinates, the table and the selection panel have files of their own.

const TABLE_LIMIT = 300;
const explorer = {
  data: report.candidates,
  // robustness.csv's columns, when the page carries them.
  robustness: report.robustness || null,
  rows: [],
  axes: [],
  // Every column the lines can be coloured by: the axes' and all of robustness.csv's.
  columns: [],
  // The columns of robustness.csv shown as axes and table columns.
  robustKeys: [],
  extents: {},
  brushes: {},
  selected: [],
  sortKey: 'position',
  ascending: true,
  colourKey: 'f1',
  drag: null,
};

function selectionOrder(index) {
  return explorer.selected.indexOf(index);
}

function insideNow(row) {
  return X.insideBrushes(row, explorer.brushes);
}

// Rows of the front plots: every candidate with its brush and selection state.
function frontRows() {
  return report.population.map((c, i) => Object.assign({}, c, {
    index: i,
    front: c.first ? 'First front' : 'Dominated',
    inside: explorer.rows.length ? insideNow(explorer.rows[i]) : true,
    sel: selectionOrder(i),
  }));
}

function updateFrontPlots() {
  const rows = frontRows();
  for (const id of ['front-scatter', 'front-pairs']) {
    const result = views.get(id);
    if (!result) continue;
    result.view.change('candidates', vega.changeset().remove(() => true).insert(rows)).runAsync();
  }
}

function listenForPicks(id) {
  const result = views.get(id);
  if (!result) return;
  result.view.addEventListener('click', (event, item) => {
    const d = item && item.datum;
    if (d && typeof d.index === 'number') choose(d.index);
  });
}

function choose(index) {
  explorer.selected = X.toggleSelection(explorer.selected, index);
  refreshExplorer();
  showSelection();
  if (explorer.selected.includes(index)) followSelectionInDaily(index);
}

function showBrushRanges() {
  const element = document.getElementById('brush-ranges');
  element.replaceChildren();
  const keys = Object.keys(explorer.brushes);
  if (!keys.length) {
    element.textContent = 'No brush: all candidates shown.';
    return;
  }
  for (const key of keys) {
    const axis = explorer.axes.find((a) => a.key === key);
    const span = document.createElement('span');
    span.className = 'brush-range';
    span.dataset.key = key;
    span.dataset.low = String(explorer.brushes[key][0]);
    span.dataset.high = String(explorer.brushes[key][1]);
    span.textContent = axis.label + ': ' + X.rangeText(explorer.brushes[key]);
    element.appendChild(span);
  }
}

function refreshExplorer() {
  showBrushRanges();
  drawParallel();
  drawTable();
  updateFrontPlots();
}

function colourOption(column) {
  const option = document.createElement('option');
  option.value = column.key;
  option.textContent = column.label;
  return option;
}

// The lines can take the colour of any axis, and of any column of
// robustness.csv whether it is an axis or not.
function setUpColourChoice(select) {
  for (const axis of explorer.axes) select.appendChild(colourOption(axis));
  if (!explorer.robustness) return;
  const group = document.createElement('optgroup');
  group.label = 'Over the ' + explorer.robustness.records + ' inflow records';
  for (const column of X.robustColumns(explorer.robustness.thresholds)) group.appendChild(colourOption(column));
  select.appendChild(group);
}

function setUpExplorer() {
  if (!explorer.data || !document.getElementById('parcoords')) return;
  // One revenue axis per scenario of the description, when the candidates were evaluated.
  const scenarioAxes = explorer.data.objectives ? X.scenarioCount(explorer.data) : 0;
  explorer.rows = X.candidateRows(explorer.data, explorer.robustness);
  if (explorer.robustness) explorer.robustKeys = X.defaultRobustAxes(explorer.robustness.thresholds);
  explorer.axes = X.axes(scenarioAxes, explorer.robustKeys, report.search);
  explorer.columns = X.axes(scenarioAxes, null, report.search).concat(explorer.robustness ? X.robustColumns(explorer.robustness.thresholds) : []);
  for (const column of explorer.columns) explorer.extents[column.key] = X.extent(explorer.rows, column.key);
  const select = document.getElementById('pc-colour');
  setUpColourChoice(select);
  if (explorer.robustness) setUpRobustAxes(select.parentElement, scenarioAxes);
  select.addEventListener('change', () => {
    explorer.colourKey = select.value;
    drawParallel();
  });
  document.getElementById('brush-clear').addEventListener('click', () => {
    explorer.brushes = {};
    refreshExplorer();
  });
  const canvas = document.getElementById('parcoords');
  setUpParallelInput(canvas);
  window.addEventListener('resize', drawParallel);
  showBrushRanges();
  drawParallel();
  drawTable();
}

// The columns of robustness.csv as axes and table columns: a grid of the
// seven measures by the three values (and the share meeting the thresholds),
// the pessimistic ones ticked at first. An axis taken away takes its brush.
function setUpRobustAxes(after, scenarioAxes) {
  const details = document.createElement('details');
  details.className = 'robust-axes';
  details.id = 'robust-axes';
  const summary = document.createElement('summary');
  summary.textContent = 'Robustness axes and columns';
  details.appendChild(summary);
  const table = document.createElement('table');
  const head = document.createElement('tr');
  head.appendChild(document.createElement('th'));
  for (const value of X.ROBUST_VALUES) {
    const th = document.createElement('th');
    th.textContent = value;
    head.appendChild(th);
  }
  table.appendChild(head);
  const columns = X.robustColumns(explorer.robustness.thresholds);
  const box = (column) => {
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.value = column.key;
    input.title = column.label;
    input.checked = explorer.robustKeys.includes(column.key);
    input.addEventListener('change', () => {
      explorer.robustKeys = [...details.querySelectorAll('input:checked')].map((i) => i.value);
      explorer.axes = X.axes(scenarioAxes, explorer.robustKeys, report.search);
      for (const key of Object.keys(explorer.brushes)) {
        if (!explorer.axes.some((a) => a.key === key)) explorer.brushes = X.clearBrush(explorer.brushes, key);
      }
      if (!tableColumns().some((c) => c.key === explorer.sortKey)) Object.assign(explorer, {sortKey: 'position', ascending: true});
      refreshExplorer();
    });
    return input;
  };
  for (const measure of [...new Set(columns.filter((c) => c.measure).map((c) => c.measure))]) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.textContent = measure.replace('_', ' ');
    tr.appendChild(th);
    for (const value of X.ROBUST_VALUES) {
      const td = document.createElement('td');
      td.appendChild(box(columns.find((c) => c.key === measure + '_' + value)));
      tr.appendChild(td);
    }
    table.appendChild(tr);
  }
  const share = columns.find((c) => c.key === 'share_meeting');
  if (share) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.textContent = 'share meeting the thresholds';
    tr.appendChild(th);
    const td = document.createElement('td');
    td.colSpan = 3;
    td.appendChild(box(share));
    tr.appendChild(td);
    table.appendChild(tr);
  }
  details.appendChild(table);
  after.after(details);
}
