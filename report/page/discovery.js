// Where a candidate misses its thresholds (discovery.csv): the peeling
// trajectory of PRIM with the chosen box ringed, the box's limits as a table,
// and the records on the box's two main dimensions, met or missed, with the
// box drawn over them (and, when the file holds several candidates, a second
// candidate's box to compare).

const MET_COLOUR = '#4c9be8';
const MISSED_COLOUR = '#d62728';
const BOX_EDGE = '#111';
const COMPARE_EDGE = '#e69f00';
const TRAJECTORY_COLOUR = '#6a51a3';

function discoveryCandidate(select) {
  return report.discovery.candidates[Number(select.value)];
}

function axisTitle(d) {
  const dim = report.discovery.dimensions[d];
  return dim.words + ' (' + dim.unit + ')';
}

function trajectoryChart(candidate) {
  const points = X.trajectoryPoints(candidate);
  const tooltip = [
    {field: 'step', type: 'quantitative', title: 'Peeling step'},
    {field: 'records', type: 'quantitative', title: 'Records in the box'},
    {field: 'misses', type: 'quantitative', title: 'Misses in the box'},
    {field: 'coverage', type: 'quantitative', title: 'Coverage (%)', format: '.1f'},
    {field: 'density', type: 'quantitative', title: 'Density (%)', format: '.1f'},
    {field: 'restricted', type: 'quantitative', title: 'Dimensions restricted'},
  ];
  const x = {field: 'coverage', type: 'quantitative', title: 'coverage: the box\'s share of all misses (%)', scale: {domain: [0, 100]}};
  const y = {field: 'density', type: 'quantitative', title: 'density: the box\'s share of misses (%)', scale: {domain: [0, 100]}};
  return {
    title: {text: 'Peeling trajectory of candidate ' + candidate.position,
      subtitle: 'each point a box, from every record (step 0, top right) down to the smallest; the ringed point is the box chosen'},
    width: 420, height: 280,
    data: {values: points},
    layer: [
      {mark: {type: 'line', color: TRAJECTORY_COLOUR, point: {filled: true, size: 30, color: TRAJECTORY_COLOUR}}, encoding: {x: x, y: y, order: {field: 'step'}, tooltip: tooltip}},
      {transform: [{filter: 'datum.chosen'}], mark: {type: 'point', shape: 'circle', size: 260, strokeWidth: 2.5, color: BOX_EDGE, filled: false}, encoding: {x: x, y: y, tooltip: tooltip}},
    ],
  };
}

function extentOf(values) {
  let low = Infinity, high = -Infinity;
  for (const v of values) {
    low = Math.min(low, v);
    high = Math.max(high, v);
  }
  return [low, high];
}

function boxLayer(candidate, axes, extents, colour, dash) {
  const r = X.boxRectangle(candidate, axes, extents[0], extents[1]);
  return {
    data: {values: [Object.assign({label: 'candidate ' + candidate.position}, r)]},
    mark: {type: 'rect', fillOpacity: 0, stroke: colour, strokeWidth: 2.5, strokeDash: dash},
    encoding: {x: {field: 'x', type: 'quantitative'}, x2: {field: 'x2'}, y: {field: 'y', type: 'quantitative'}, y2: {field: 'y2'}},
  };
}

function recordsChart(candidate, other) {
  const axes = candidate.axes;
  const extents = [extentOf(candidate.x), extentOf(candidate.y)];
  const x = {field: 'x', type: 'quantitative', title: axisTitle(axes[0]), scale: {zero: false, nice: true}};
  const y = {field: 'y', type: 'quantitative', title: axisTitle(axes[1]), scale: {zero: false, nice: true}};
  const layers = [
    {
      data: {values: X.discoveryPoints(candidate)},
      mark: {type: 'point', filled: true, size: 22, opacity: 0.7},
      encoding: {
        x: x, y: y,
        color: {field: 'state', type: 'nominal', scale: {domain: ['met', 'missed'], range: [MET_COLOUR, MISSED_COLOUR]}, legend: null},
        tooltip: [
          {field: 'state', type: 'nominal', title: 'Thresholds'},
          {field: 'x', type: 'quantitative', title: axisTitle(axes[0]), format: '.4~g'},
          {field: 'y', type: 'quantitative', title: axisTitle(axes[1]), format: '.4~g'},
        ],
      },
    },
    boxLayer(candidate, axes, extents, BOX_EDGE, [1, 0]),
  ];
  if (other) layers.push(boxLayer(other, axes, extents, COMPARE_EDGE, [6, 4]));
  return {
    title: {text: 'Records of candidate ' + candidate.position + ', met or missed, and its box',
      subtitle: 'on the box\'s two main dimensions; an open side of the box runs to the edge of the records'},
    width: 420, height: 320,
    layer: layers,
  };
}

function discoveryKey(candidate, other) {
  const entries = [
    {label: 'record where candidate ' + candidate.position + ' meets the thresholds', glyph: '●', colour: MET_COLOUR},
    {label: 'record where it misses them', glyph: '●', colour: MISSED_COLOUR},
    {label: 'its box', line: BOX_EDGE, width: 2.5},
  ];
  if (other) entries.push({label: 'the box of candidate ' + other.position + ' on the same dimensions', line: COMPARE_EDGE, width: 2.5, dash: [6, 4]});
  return entries;
}

function fillLimits(candidate) {
  const body = document.querySelector('#discovery-limits tbody');
  const rows = X.limitRows(report.discovery, candidate);
  body.replaceChildren(...rows.map((row) => {
    const tr = document.createElement('tr');
    tr.dataset.column = row.column;
    for (const key of ['dimension', 'lower', 'upper', 'unit', 'quasi_p', 'kept']) {
      const td = document.createElement('td');
      td.textContent = row[key];
      td.dataset.field = key;
      tr.appendChild(td);
    }
    return tr;
  }));
  if (!rows.length) {
    const tr = document.createElement('tr');
    const td = document.createElement('td');
    td.colSpan = 6;
    td.textContent = 'The box restricts no dimension.';
    tr.appendChild(td);
    body.appendChild(tr);
  }
}

function setUpDiscoveryControls(select, compare) {
  if (select.options.length) return;
  const options = report.discovery.candidates.map((c, i) => [String(i), 'candidate ' + c.position]);
  fillOptions(select, options);
  select.addEventListener('change', drawDiscovery);
  if (compare) {
    fillOptions(compare, [['', 'no other candidate']].concat(options));
    compare.addEventListener('change', drawDiscovery);
  }
}

function drawDiscovery() {
  const select = document.getElementById('discovery-candidate');
  if (!report.discovery || !select) return;
  const compare = document.getElementById('discovery-compare');
  setUpDiscoveryControls(select, compare);
  const candidate = discoveryCandidate(select);
  const other = compare && compare.value !== '' ? discoveryCandidate(compare) : null;
  document.getElementById('discovery-summary').textContent = candidate.summary;
  fillLimits(candidate);
  draw('discovery-trajectory', trajectoryChart(candidate));
  chartKey('discovery-trajectory', [
    {label: 'a box of the trajectory', glyph: '●', colour: TRAJECTORY_COLOUR},
    {label: 'the box chosen', ring: BOX_EDGE},
  ]);
  const drawn = draw('discovery-records-chart', recordsChart(candidate, other === candidate ? null : other));
  chartKey('discovery-records-chart', discoveryKey(candidate, other === candidate ? null : other));
  document.getElementById('discovery-drawn').textContent =
    X.drawnRecordsText(report.discovery.records, report.discovery.stride, candidate.x.length);
  const section = document.getElementById('discovery');
  const state = candidate.position + ' ' + (other ? other.position : '');
  section.dataset.drawing = state;
  drawn.then(() => {
    if (section.dataset.drawing === state) section.dataset.shown = state;
  }, failed);
}
