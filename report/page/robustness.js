// How every candidate fares over the synthetic inflow records of
// robustness.csv, in two views. "Differences" (shown first): per candidate
// and value its regret, the shortfall against the best candidate of the same
// record, over the records (a bar to the mean, a line to the largest) and on
// the historical record. Every candidate runs on the same records, so the
// year-to-year spread that they all share drops out and what sets them apart
// remains. "Values": a box from p10 to p90, the mean, the worst record and the
// historical value. Candidates are sorted best first, every row labelled; an
// orange band where a candidate looks better on the historical record than
// over the records.

const FLAG_COLOUR = '#e6750a';
const ROBUST_PANELS = [
  {value: 'revenue', title: VALUE_NAMES.f1, unit: REVENUE_UNIT + ' per year'},
  {value: 'guarantee', title: VALUE_NAMES.f2, unit: '% of days ≥ ' + C.firm_output + ' MW'},
  {value: 'spill', title: VALUE_NAMES.f3, unit: '% of released water'},
];
const HISTORICAL_COLOUR = '#111';
const BOX_COLOUR = '#9ecae1';
const MEAN_COLOUR = '#08306b';
const WORST_COLOUR = '#6b6b6b';
const SHARE_COLOUR = '#74c476';

const REGRET_COLOUR = '#6a51a3';
const REGRET_FILL = '#cbc9e2';

// The section's two views and the orders each offers, best on top; the first
// order is the one a view starts with.
const ROBUST_VIEWS = {
  regret: {
    title: 'Differences between the candidates: regret',
    sorts: [
      ['regret_revenue', 'mean regret of the weighted revenue'],
      ['max_regret_revenue', 'largest regret of the weighted revenue'],
      ['historical_regret_revenue', 'regret of the weighted revenue on the historical record'],
      ['regret_guarantee', 'mean regret of the weighted guarantee rate'],
      ['regret_spill', 'mean regret of the weighted spill rate'],
    ],
  },
  values: {
    title: 'Values over the records',
    sorts: [
      ['p10_revenue', 'p10 of the weighted revenue'],
      ['mean_revenue', 'mean weighted revenue'],
      ['historical_revenue', 'weighted revenue on the historical record'],
      ['p10_guarantee', 'p10 of the weighted guarantee rate'],
      ['p90_spill', 'p90 of the weighted spill rate'],
    ],
  },
};

function robustnessSorts(view) {
  const sorts = ROBUST_VIEWS[view].sorts.slice();
  if (report.robustness.thresholds) sorts.push(['share_meeting', 'share of records meeting the thresholds']);
  sorts.push(['position', 'position']);
  return sorts;
}

function robustTooltip(value) {
  const field = (measure, title) => ({field: measure + '_' + value, type: 'quantitative', title: title, format: '.6f'});
  return [
    {field: 'label', type: 'nominal', title: 'Candidate'},
    field('historical', 'Historical record'),
    field('mean', 'Mean over the records'),
    field('p10', 'p10'),
    field('p90', 'p90'),
    field('worst', 'Worst record'),
  ];
}

function regretTooltip(value) {
  const field = (measure, title) => ({field: measure + '_' + value, type: 'quantitative', title: title, format: '.6f'});
  return [
    {field: 'label', type: 'nominal', title: 'Candidate'},
    field('regret', 'Mean regret over the records'),
    field('max_regret', 'Largest regret'),
    field('historical_regret', 'Regret on the historical record'),
    field('historical', 'Value on the historical record'),
  ];
}

// The orange band of a panel: the candidates flagged for its value.
function flagBand(y, v) {
  return {
    mark: {type: 'rect', color: FLAG_COLOUR},
    encoding: {
      y: y, x: {value: 0}, x2: {value: 'width'},
      opacity: {condition: {test: 'datum.flag_' + v, value: 0.28}, value: 0},
    },
  };
}

// The regret panel of one value: the orange band, a bar from 0 to the mean
// regret, a line on to the largest regret with a tick there, and a diamond at
// the regret on the historical record. 0 (the best candidate of a record) is
// on the left, the worse the further right.
function regretPanel(panel, y, step, first) {
  const v = panel.value;
  const yAxis = Object.assign({}, y, first ? {} : {axis: null});
  const x = (measure) => ({field: measure + '_' + v, type: 'quantitative'});
  const xAxis = Object.assign(x('regret'), {title: [panel.title + ': regret', '(' + panel.unit + ', short of the best)'],
    scale: {zero: true, nice: true}, axis: {tickCount: 4, format: '~g', labelOverlap: true}});
  const tooltip = regretTooltip(v);
  return {
    width: 250,
    height: {step: step},
    layer: [
      flagBand(yAxis, v),
      {mark: {type: 'rule', color: REGRET_COLOUR}, encoding: {y: yAxis, x: x('regret'), x2: {field: 'max_regret_' + v}}},
      {
        mark: {type: 'bar', color: REGRET_FILL, stroke: REGRET_COLOUR, strokeWidth: 0.6, height: {band: 0.7}},
        encoding: {y: yAxis, x: xAxis, x2: {datum: 0}, tooltip: tooltip},
      },
      {mark: {type: 'tick', color: REGRET_COLOUR, thickness: 2, size: Math.max(4, step - 4)}, encoding: {y: yAxis, x: x('max_regret'), tooltip: tooltip}},
      {
        mark: {type: 'point', shape: 'diamond', filled: true, color: HISTORICAL_COLOUR, size: 48},
        encoding: {y: yAxis, x: x('historical_regret'), tooltip: tooltip},
      },
    ],
  };
}

// The panel of one value: the orange band, the line from the worst record to
// the box, the box, the mean, the worst record and the historical value.
function robustnessPanel(panel, y, step, first) {
  const v = panel.value;
  const lowBetter = X.betterEnd('mean_' + v) === 'low';
  const yAxis = Object.assign({}, y, first ? {} : {axis: null});
  const x = (measure) => ({field: measure + '_' + v, type: 'quantitative'});
  const xAxis = Object.assign(x('p10'), {title: [panel.title, '(' + panel.unit + ')'], scale: {zero: false, nice: true}});
  const tooltip = robustTooltip(v);
  return {
    width: 250,
    height: {step: step},
    layer: [
      flagBand(yAxis, v),
      {mark: {type: 'rule', color: WORST_COLOUR}, encoding: {y: yAxis, x: x('worst'), x2: {field: (lowBetter ? 'p90_' : 'p10_') + v}}},
      {
        mark: {type: 'bar', color: BOX_COLOUR, stroke: '#3182bd', strokeWidth: 0.6, height: {band: 0.7}},
        encoding: {y: yAxis, x: xAxis, x2: {field: 'p90_' + v}, tooltip: tooltip},
      },
      {mark: {type: 'tick', color: MEAN_COLOUR, thickness: 2, size: Math.max(4, step - 2)}, encoding: {y: yAxis, x: x('mean'), tooltip: tooltip}},
      {
        mark: {type: 'point', shape: lowBetter ? 'triangle-right' : 'triangle-left', filled: true, color: WORST_COLOUR, size: 36},
        encoding: {y: yAxis, x: x('worst'), tooltip: tooltip},
      },
      {
        mark: {type: 'point', shape: 'diamond', filled: true, color: HISTORICAL_COLOUR, size: 48},
        encoding: {y: yAxis, x: x('historical'), tooltip: tooltip},
      },
    ],
  };
}

function sharePanel(y, step) {
  return {
    width: 160,
    height: {step: step},
    mark: {type: 'bar', color: SHARE_COLOUR, height: {band: 0.7}},
    encoding: {
      y: Object.assign({}, y, {axis: null}),
      x: {field: 'share_meeting', type: 'quantitative', title: ['Records meeting every', 'threshold (%)'],
        scale: {domain: [0, 100]}, axis: {values: [0, 25, 50, 75, 100]}},
      tooltip: [
        {field: 'label', type: 'nominal', title: 'Candidate'},
        {field: 'share_meeting', type: 'quantitative', title: 'Records meeting every threshold (%)', format: '.1f'},
      ],
    },
  };
}

// `rows` are the chart's rows in the chosen order (see X.robustChartRows), of
// `total` candidates, drawn in `view`. The order travels as a field of the
// rows: a sort by a list of labels would become one nested expression per
// candidate, which overflows the browser's stack for a large front. Every
// row is labelled (no label is dropped for overlap).
function robustnessChart(view, rows, total, flaggedLabels, sortTitle) {
  const n = rows.length;
  const step = X.robustRowStep(n);
  const flagged = 'indexof(' + JSON.stringify(flaggedLabels) + ', datum.value) >= 0';
  const y = {
    field: 'label', type: 'nominal', sort: {field: 'order', op: 'min', order: 'ascending'}, title: null,
    axis: {
      labelOverlap: false, labelFontSize: step >= 16 ? 12 : 11, labelLimit: 220,
      labelColor: {condition: {test: flagged, value: FLAG_COLOUR}, value: '#333'},
      labelFontWeight: {condition: {test: flagged, value: 700}, value: 400},
    },
  };
  const panelOf = view === 'regret' ? regretPanel : robustnessPanel;
  const panels = ROBUST_PANELS.map((panel, i) => panelOf(panel, y, step, i === 0));
  if (report.robustness.thresholds) panels.push(sharePanel(y, step));
  const reading = view === 'regret'
    ? 'Regret: how far short of the best candidate of the same record. Bar: mean over the records; line to the tick: the largest; black diamond: on the historical record'
    : 'Box: p10 to p90 of the records; tick: mean; triangle: worst record; black diamond: the historical record';
  return {
    title: {
      text: (n < total ? 'The first ' + X.countText(n) + ' candidates' : 'Each candidate') + ' over ' +
        report.robustness.records + ' synthetic inflow records: ' + ROBUST_VIEWS[view].title.toLowerCase(),
      subtitle: [X.chartedText(n, total, sortTitle), reading],
    },
    data: {name: 'robustness'},
    datasets: {robustness: rows},
    spacing: 14,
    hconcat: panels,
    resolve: {scale: {y: 'shared'}},
  };
}

// The sentence that names the flagged candidates, with their ranks.
function showFlags(flags) {
  const element = document.getElementById('robustness-flags');
  const positions = [...new Set(flags.map((f) => f.position))];
  element.dataset.flagged = positions.join(',');
  element.classList.toggle('flagged', flags.length > 0);
  element.replaceChildren();
  if (!flags.length) {
    element.textContent = 'No candidate looks better on the historical record than over the records (no orange band).';
    return;
  }
  const strong = document.createElement('strong');
  strong.textContent = 'Looks better on the historical record than over the records: ';
  element.appendChild(strong);
  const names = {revenue: 'revenue', guarantee: 'guarantee rate', spill: 'spill rate'};
  const parts = positions.map((position) => 'candidate ' + position + ' (' + flags.filter((f) => f.position === position)
    .map((f) => names[f.value] + ' ' + X.ordinal(f.historicalRank) + ' of ' + f.of + ' on the historical record, ' +
      X.ordinal(f.pessimisticRank) + ' by its ' + f.column.slice(0, 3) + ' over the records').join('; ') + ')');
  element.append(parts.join(', ') + '.');
}

function fillOptions(select, options) {
  select.replaceChildren(...options.map(([value, text]) => {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    return option;
  }));
}

// The key of a view's marks.
function robustnessKey(view) {
  const entries = view === 'regret' ? [
    {label: 'mean regret over the records', fill: REGRET_FILL},
    {label: 'largest regret', line: REGRET_COLOUR, width: 3},
    {label: 'regret on the historical record', glyph: '◆', colour: HISTORICAL_COLOUR},
  ] : [
    {label: 'p10 to p90 of the records', fill: BOX_COLOUR},
    {label: 'mean', line: MEAN_COLOUR, width: 3},
    {label: 'worst record', glyph: '◀ ▶', colour: WORST_COLOUR},
    {label: 'the historical record', glyph: '◆', colour: HISTORICAL_COLOUR},
  ];
  entries.push({label: 'orange band: looks better on the historical record than over the records', fill: 'rgba(230, 117, 10, 0.28)'});
  if (report.robustness.thresholds) entries.push({label: 'share of records meeting every threshold', fill: SHARE_COLOUR});
  return entries;
}

// Sets up the view, order and row selectors once; a change of view starts
// with that view's first order.
function setUpRobustnessControls(viewSelect, sortSelect, rowsSelect) {
  if (viewSelect.options.length) return;
  fillOptions(viewSelect, Object.entries(ROBUST_VIEWS).map(([key, v]) => [key, v.title]));
  fillOptions(sortSelect, robustnessSorts(viewSelect.value));
  fillOptions(rowsSelect, X.robustRowChoices(explorer.rows.length).map((c) => [String(c.rows), c.text]));
  viewSelect.addEventListener('change', () => {
    fillOptions(sortSelect, robustnessSorts(viewSelect.value));
    drawRobustness();
  });
  sortSelect.addEventListener('change', drawRobustness);
  rowsSelect.addEventListener('change', drawRobustness);
}

function drawRobustness() {
  const viewSelect = document.getElementById('robustness-view');
  const sortSelect = document.getElementById('robustness-sort');
  const rowsSelect = document.getElementById('robustness-rows');
  if (!report.robustness || !sortSelect || !explorer.rows.length) return;
  const flags = X.robustnessFlags(explorer.rows);
  showFlags(flags);
  setUpRobustnessControls(viewSelect, sortSelect, rowsSelect);
  const view = viewSelect.value;
  const key = sortSelect.value;
  const limit = Number(rowsSelect.value);
  const sorted = X.sortRows(explorer.rows, key, X.betterEnd(key) === 'low');
  const rows = X.robustChartRows(sorted, flags, limit);
  const flaggedLabels = rows.filter((r) => X.ROBUST_VALUES.some((v) => r['flag_' + v])).map((r) => r.label);
  const section = document.getElementById('robustness');
  const sortTitle = 'by ' + robustnessSorts(view).find((s) => s[0] === key)[1];
  const drawn = draw('robustness-spread', robustnessChart(view, rows, sorted.length, flaggedLabels, sortTitle));
  chartKey('robustness-spread', robustnessKey(view));
  // What the chart shows once drawn, for a browser test: the view, order and
  // rows chosen, the order of the candidates drawn, from the top, and how
  // many there are.
  const state = view + ' ' + key + ' ' + limit;
  section.dataset.drawing = state;
  drawn.then(() => {
    if (section.dataset.drawing !== state) return;
    section.dataset.shown = state;
    section.dataset.order = rows.map((r) => r.position).join(',');
    section.dataset.total = String(sorted.length);
    section.dataset.charted = X.chartedText(rows.length, sorted.length, sortTitle);
  }, failed);
}
