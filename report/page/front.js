// The front of the search: the final population as a scatter plot and as
// three pairwise plots, with the explorer's brushes and selection shown on
// them, and the rules edited in the page beside the candidates.

const TIP_CANDIDATE = [
  {field: 'position', type: 'quantitative', title: 'Candidate'},
  {field: 'revenue', type: 'quantitative', title: FRONT_NAMES.f1 + ' (' + REVENUE_UNIT + '/yr)', format: '.6f'},
  {field: 'guarantee', type: 'quantitative', title: FRONT_NAMES.f2 + ' (%)', format: '.6f'},
  {field: 'spill', type: 'quantitative', title: FRONT_NAMES.f3 + ' (%)', format: '.6f'},
  {field: 'front', type: 'nominal', title: 'Front'},
];
// Axis titles of two lines: the weighted value, then its unit and the weights;
// after a robust search the measure, then its unit.
const AXIS_UNITS = report.search
  ? {f1: FRONT_UNITS.f1, f2: FRONT_UNITS.f2, f3: FRONT_UNITS.f3}
  : {f1: REVENUE_UNIT + ' per year; ' + WEIGHTS_NOTE, f2: '% of days ≥ ' + C.firm_output + ' MW; ' + WEIGHTS_NOTE, f3: '% of released water; ' + WEIGHTS_NOTE};
const AXIS = {
  revenue: {field: 'revenue', type: 'quantitative', title: [FRONT_NAMES.f1, '(' + AXIS_UNITS.f1 + ')'], scale: {zero: false, padding: 12}},
  guarantee: {field: 'guarantee', type: 'quantitative', title: [FRONT_NAMES.f2, '(' + AXIS_UNITS.f2 + ')'], scale: {zero: false, padding: 12}},
  spill: {field: 'spill', type: 'quantitative', title: [FRONT_NAMES.f3, '(' + AXIS_UNITS.f3 + ')'], scale: {zero: false, padding: 12}},
};

// Rings in the colour of each selected candidate. Every candidate has one,
// unseen unless selected: a layer that can fall empty leaves its scales
// without an extent and the chart without a place to click.
function selectedRing(x, y, size) {
  return {
    transform: [{calculate: 'datum.sel >= 0 ? ' + JSON.stringify(SELECT_COLOURS) + '[datum.sel] : "#000"', as: 'ring'}],
    mark: {type: 'point', shape: 'square', size: size, strokeWidth: 3, filled: false},
    encoding: {
      x: x, y: y,
      stroke: {field: 'ring', type: 'nominal', scale: null, legend: null},
      opacity: {condition: {test: 'datum.sel >= 0', value: 1}, value: 0},
      tooltip: TIP_CANDIDATE,
    },
  };
}

// The rules of the rule editor that differ from their candidates: a black
// diamond each (the data "edits", see editedFrontRows), the difference to
// the candidate it came from in its tooltip.
const TIP_EDIT = [
  {field: 'name', type: 'nominal', title: 'Edited rule'},
  {field: 'origin', type: 'nominal', title: 'Edited from'},
  {field: 'revenue', type: 'quantitative', title: 'Weighted revenue (' + REVENUE_UNIT + '/yr), evaluated in this page', format: '.6f'},
  {field: 'd_revenue', type: 'nominal', title: 'Weighted revenue: difference to its candidate'},
  {field: 'guarantee', type: 'quantitative', title: 'Weighted guarantee rate (%)', format: '.6f'},
  {field: 'd_guarantee', type: 'nominal', title: 'Weighted guarantee rate: difference to its candidate'},
  {field: 'spill', type: 'quantitative', title: 'Weighted spill rate (%)', format: '.6f'},
  {field: 'd_spill', type: 'nominal', title: 'Weighted spill rate: difference to its candidate'},
];

function editMarks(x, y, size) {
  return {
    data: {name: 'edits'},
    mark: {type: 'point', shape: 'diamond', filled: true, size: size, color: EDIT_MARK, stroke: '#fff', strokeWidth: 1, opacity: 1},
    encoding: {x: x, y: y, tooltip: TIP_EDIT},
  };
}

function editKeys() {
  return editsOnFront() ? [{label: 'edited rules (Reshape a rule), evaluated in this page', glyph: '◆', colour: EDIT_MARK}] : [];
}

// The layer of edited rules, on a page that can edit rules.
function editLayers(x, y, size) {
  return editsOnFront() ? [editMarks(x, y, size)] : [];
}

// Redraws the edited rules on the front plots.
function updateFrontEdits() {
  if (!editsOnFront()) return;
  const rows = editedFrontRows();
  for (const id of ['front-scatter', 'front-pairs']) {
    const result = views.get(id);
    if (!result) continue;
    result.view.change('edits', vega.changeset().remove(() => true).insert(rows)).runAsync();
  }
}

// Candidates outside the brushes of the explorer fade out.
const BRUSHED_OUT = {test: '!datum.inside', value: 0.07};

// Unseen on every candidate but the rule of xinput.txt (see selectedRing).
function pickedRing(x, y, size) {
  return {
    mark: {type: 'point', shape: 'circle', size: size, strokeWidth: 2.5, color: RULE_COLOUR, filled: false},
    encoding: {x: x, y: y, opacity: {condition: {test: 'datum.picked', value: 1}, value: 0}, tooltip: TIP_CANDIDATE},
  };
}

function frontScatter(rows) {
  return {
    title: {
      text: report.search ? 'Final population: ' + report.search.labels[0] + ' against ' + report.search.labels[1]
        : 'Final population: revenue against guarantee rate',
      subtitle: (report.search ? 'Colour: ' + report.search.labels[2] : 'Colour: weighted spill rate') + '. Circles: first front; triangles: dominated; red ring: the rule of xinput.txt; squares: selected' +
        (editsOnFront() ? '; black diamonds: edited rules' : '') + '. Click a point to select it.',
    },
    width: 'container',
    height: 430,
    data: {name: 'candidates'},
    datasets: {candidates: rows, edits: editedFrontRows()},
    layer: [
      {
        params: [{name: 'zoom', select: 'interval', bind: 'scales'}],
        mark: {type: 'point', filled: true, stroke: '#333', strokeWidth: 0.4},
        encoding: {
          x: AXIS.revenue,
          y: AXIS.guarantee,
          color: {field: 'spill', type: 'quantitative', title: report.search ? ('f3: ' + report.search.labels[2]).split(/ (?=over )/) : ['f3: weighted', 'spill rate (%)'], scale: {scheme: 'viridis'}},
          shape: {field: 'front', type: 'nominal', title: 'Candidates',
            scale: {domain: ['First front', 'Dominated'], range: ['circle', 'triangle-up']}},
          size: {condition: {test: 'datum.first', value: 90}, value: 45},
          opacity: {condition: [BRUSHED_OUT, {test: 'datum.first', value: 0.95}], value: 0.5},
          tooltip: TIP_CANDIDATE,
        },
      },
      pickedRing(AXIS.revenue, AXIS.guarantee, 420),
      selectedRing(AXIS.revenue, AXIS.guarantee, 260),
    ].concat(editLayers(AXIS.revenue, AXIS.guarantee, 170)),
  };
}

function pairPlot(x, y, withBrush) {
  const layer = {
    mark: {type: 'point', filled: true, size: 40},
    encoding: {
      x: x,
      y: y,
      color: {
        condition: {param: 'brush', field: 'front', type: 'nominal', title: 'Candidates',
          scale: {domain: ['First front', 'Dominated'], range: ['#1f5fa8', '#9aa5b1']}},
        value: '#dde3ea',
      },
      opacity: {condition: BRUSHED_OUT, value: 0.9},
      tooltip: TIP_CANDIDATE,
    },
  };
  if (withBrush) layer.params = [{name: 'brush', select: {type: 'interval'}}];
  return {width: 232, height: 250, layer: [layer, pickedRing(x, y, 260), selectedRing(x, y, 150)].concat(editLayers(x, y, 110))};
}

function frontPairs(rows) {
  return {
    title: {
      text: 'The three objectives pairwise',
      subtitle: 'Blue: first front; grey: dominated; pale: outside the drag on the left plot; red ring: the rule of xinput.txt; squares: the selected candidates' +
        (editsOnFront() ? '; black diamonds: edited rules' : ''),
    },
    data: {name: 'candidates'},
    datasets: {candidates: rows, edits: editedFrontRows()},
    hconcat: [
      pairPlot(AXIS.revenue, AXIS.guarantee, true),
      pairPlot(AXIS.revenue, AXIS.spill, false),
      pairPlot(AXIS.guarantee, AXIS.spill, false),
    ],
  };
}

function drawFront() {
  if (!report.population) return;
  const rows = frontRows();
  // The layer of edited rules has no rows until a rule is edited, and its
  // empty extent would only give a warning in the console.
  const quiet = editsOnFront() ? {logLevel: vega.Error} : {};
  draw('front-scatter', frontScatter(rows), quiet);
  draw('front-pairs', frontPairs(rows), quiet);
  const faded = {label: 'faded: outside the brushes of the explorer', fill: '#1f5fa8', edge: 'none'};
  chartKey('front-scatter', [ruleKey('ring')].concat(selectionKeys('square'), editKeys(), [Object.assign({}, faded, {fill: 'rgba(31, 95, 168, 0.15)'})]));
  chartKey('front-pairs', [ruleKey('ring')].concat(selectionKeys('square'), editKeys(), [
    {label: 'outside the drag on the left plot', fill: '#dde3ea'},
    Object.assign({}, faded, {fill: 'rgba(31, 95, 168, 0.15)'}),
  ]));
}
