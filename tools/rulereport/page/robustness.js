// How every candidate fares over the synthetic inflow records of
// robustness.csv: per candidate and value a box from p10 to p90, the mean, the
// worst record and the historical value, candidates sorted best first, and an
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

// The orders the section's candidates can be sorted in, best on top.
function robustnessSorts() {
  const sorts = [
    ['p10_revenue', 'p10 of the weighted revenue'],
    ['mean_revenue', 'mean weighted revenue'],
    ['historical_revenue', 'weighted revenue on the historical record'],
    ['p10_guarantee', 'p10 of the weighted guarantee rate'],
    ['p90_spill', 'p90 of the weighted spill rate'],
  ];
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
      {
        mark: {type: 'rect', color: FLAG_COLOUR},
        encoding: {
          y: yAxis, x: {value: 0}, x2: {value: 'width'},
          opacity: {condition: {test: 'datum.flag_' + v, value: 0.28}, value: 0},
        },
      },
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
// `total` candidates. The order travels as a field of the rows: a sort by a
// list of labels would become one nested expression per candidate, which
// overflows the browser's stack for a large front.
function robustnessChart(rows, total, flaggedLabels, sortTitle) {
  const n = rows.length;
  const step = Math.max(3, Math.min(18, Math.floor(900 / Math.max(1, n))));
  const y = {
    field: 'label', type: 'nominal', sort: {field: 'order', op: 'min', order: 'ascending'}, title: null,
    axis: {
      labelOverlap: true, labelFontSize: step >= 12 ? 12 : 10,
      labelColor: {condition: {test: 'indexof(' + JSON.stringify(flaggedLabels) + ', datum.value) >= 0', value: FLAG_COLOUR}, value: '#333'},
      labelFontWeight: {condition: {test: 'indexof(' + JSON.stringify(flaggedLabels) + ', datum.value) >= 0', value: 700}, value: 400},
    },
  };
  const panels = ROBUST_PANELS.map((panel, i) => robustnessPanel(panel, y, step, i === 0));
  if (report.robustness.thresholds) panels.push(sharePanel(y, step));
  return {
    title: {
      text: (n < total ? 'The first ' + X.countText(n) + ' candidates' : 'Each candidate') + ' over ' +
        report.robustness.records + ' synthetic inflow records',
      subtitle: [X.chartedText(n, total, sortTitle),
        'Box: p10 to p90 of the records; tick: mean; triangle: worst record; black diamond: the historical record'],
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

function drawRobustness() {
  const select = document.getElementById('robustness-sort');
  if (!report.robustness || !select || !explorer.rows.length) return;
  const flags = X.robustnessFlags(explorer.rows);
  showFlags(flags);
  const sorts = robustnessSorts();
  if (!select.options.length) {
    for (const [key, title] of sorts) {
      const option = document.createElement('option');
      option.value = key;
      option.textContent = title;
      select.appendChild(option);
    }
    select.addEventListener('change', drawRobustness);
  }
  const key = select.value;
  const sorted = X.sortRows(explorer.rows, key, X.betterEnd(key) === 'low');
  const rows = X.robustChartRows(sorted, flags);
  const flaggedLabels = rows.filter((r) => X.ROBUST_VALUES.some((v) => r['flag_' + v])).map((r) => r.label);
  const section = document.getElementById('robustness');
  const sortTitle = 'by ' + sorts.find((s) => s[0] === key)[1];
  const drawn = draw('robustness-spread', robustnessChart(rows, sorted.length, flaggedLabels, sortTitle));
  const keyEntries = [
    {label: 'p10 to p90 of the records', fill: BOX_COLOUR},
    {label: 'mean', line: MEAN_COLOUR, width: 3},
    {label: 'worst record', glyph: '◀ ▶', colour: WORST_COLOUR},
    {label: 'the historical record', glyph: '◆', colour: HISTORICAL_COLOUR},
    {label: 'orange band: looks better on the historical record than over the records', fill: 'rgba(230, 117, 10, 0.28)'},
  ];
  if (report.robustness.thresholds) keyEntries.push({label: 'share of records meeting every threshold', fill: SHARE_COLOUR});
  chartKey('robustness-spread', keyEntries);
  // What the chart shows once drawn, for a browser test: the order of the
  // candidates drawn, from the top, and how many there are.
  drawn.then(() => {
    if (select.value !== key) return;
    section.dataset.order = rows.map((r) => r.position).join(',');
    section.dataset.total = String(sorted.length);
    section.dataset.charted = X.chartedText(rows.length, sorted.length, sortTitle);
  }, failed);
}
