// The candidate explorer: its state (rows, brushes, selection, table order),
// choosing a candidate, and redrawing its parts when the state changes. The
// parallel coordinates, the table and the selection panel have files of their own.

const TABLE_LIMIT = 300;
const explorer = {
  data: report.candidates,
  rows: [],
  axes: [],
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

function setUpExplorer() {
  if (!explorer.data || !document.getElementById('parcoords')) return;
  explorer.rows = X.candidateRows(explorer.data);
  explorer.axes = X.axes(Boolean(explorer.data.objectives));
  for (const axis of explorer.axes) explorer.extents[axis.key] = X.extent(explorer.rows, axis.key);
  const select = document.getElementById('pc-colour');
  for (const axis of explorer.axes) {
    const option = document.createElement('option');
    option.value = axis.key;
    option.textContent = axis.label;
    select.appendChild(option);
  }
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
