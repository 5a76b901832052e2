// The report page's shared part: the embedded data, drawing a chart into its
// box, and the pieces of chart that several views use. The page's script is
// this file followed by the view files, in the order CMakeLists.txt lists
// them, inside one closure; every view sees what this file declares.
const X = ExplorerLogic;
const report = JSON.parse(document.getElementById('report-data').textContent);
const C = report.constants;
const views = new Map();
const pending = [];

const REVENUE_UNIT = 'p.u. × 100 GWh';
const MONTH_STARTS = [1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const DAY_INDEX = Array.from({length: C.days}, (_, i) => i);
const YEAR_DAYS = Array.from({length: 366}, (_, i) => i + 1);
const TYPICAL_YEARS = C.typical_year_labels.map((label, t) => 'Year ' + (t + 1) + ' (' + label + ')');

const EMBED_OPTIONS = {
  mode: 'vega-lite',
  renderer: 'canvas',
  actions: {export: true, source: false, compiled: false, editor: false},
};
const CONFIG = {
  font: 'system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif',
  title: {fontSize: 15, fontWeight: 600, subtitleFontSize: 12, subtitleColor: '#5b6672', anchor: 'start', offset: 8},
  axis: {labelFontSize: 12, titleFontSize: 12, titleFontWeight: 500, titleColor: '#333'},
  legend: {labelFontSize: 12, titleFontSize: 12, titleFontWeight: 500},
  view: {stroke: '#dde3ea'},
};

// ---------------------------------------------------------------- helpers

// `options` add to EMBED_OPTIONS for this chart.
function draw(id, chart, options) {
  const element = document.getElementById(id);
  if (!element) return;
  forget(id);
  chart.config = CONFIG;
  const drawn = vegaEmbed(element, chart, Object.assign({}, EMBED_OPTIONS, options)).then((result) => {
    views.set(id, result);
    element.reportView = result.view;
  });
  pending.push(drawn);
  return drawn;
}

function forget(id) {
  const old = views.get(id);
  if (old) {
    old.finalize();
    views.delete(id);
  }
}

function note(id, text) {
  const element = document.getElementById(id);
  if (!element) return;
  forget(id);
  element.replaceChildren();
  const p = document.createElement('p');
  p.className = 'note missing';
  p.textContent = text;
  element.appendChild(p);
}

function series(index) {
  return index === null ? null : report.series[index];
}

function number(value) {
  return String(Number(value.toPrecision(6)));
}

const ZOOM_X = {name: 'zoom', select: {type: 'interval', encodings: ['x']}, bind: 'scales'};

// A transparent rule per x value that shows the tooltip of the nearest one.
function hoverRule(x, tooltip) {
  return {
    params: [{
      name: 'hover',
      select: {type: 'point', encodings: ['x'], nearest: true, on: 'pointermove', clear: 'pointerout'},
    }],
    mark: {type: 'rule', color: '#444'},
    encoding: {
      x: x,
      opacity: {condition: {param: 'hover', empty: false, value: 0.45}, value: 0},
      tooltip: tooltip,
    },
  };
}

// Rows of one day each from arrays in day order; `fields` maps names to arrays.
// With a span ({from, to} day indices) only those days. The arrays travel as
// the one row of the dataset "days", which a browser test reads back.
function dailyData(fields, span) {
  const row = {s: X.sliceDays(DAY_INDEX, span)};
  for (const [name, values] of Object.entries(fields)) row[name] = X.sliceDays(values, span);
  return {
    data: {name: 'days'},
    datasets: {days: [row]},
    transform: [
      {flatten: Object.keys(row)},
      {calculate: 'utc(' + C.first_year + ', 4, 1 + datum.s)', as: 'date'},
    ],
  };
}

const X_DATE = {
  field: 'date', type: 'temporal', title: 'Date', scale: {type: 'utc'},
  axis: {format: '%b %Y', labelOverlap: true, gridColor: '#eef1f4'},
};
const TIP_DATE = {field: 'date', type: 'temporal', timeUnit: 'utcyearmonthdate', title: 'Date', format: '%d %b %Y'};

function horizontalLine(value, label, color) {
  return [
    {
      data: {values: [{y: value}]},
      mark: {type: 'rule', color: color, strokeDash: [6, 4], strokeWidth: 1.5},
      encoding: {y: {field: 'y', type: 'quantitative'}},
    },
    {
      data: {values: [{y: value, label: label}]},
      mark: {type: 'text', align: 'left', baseline: 'bottom', dx: 4, dy: -3, color: color, fontSize: 12, fontWeight: 600},
      encoding: {x: {value: 0}, y: {field: 'y', type: 'quantitative'}, text: {field: 'label'}},
    },
  ];
}

// The rule of xinput.txt is drawn in one colour everywhere; the selected
// candidates take theirs, in the order chosen, from a palette without it.
const RULE_COLOUR = '#d62728';
const SELECT_COLOURS = ['#0072b2', '#e69f00', '#009e73', '#cc79a7'];
const SELECT_NAMES = ['1st selected', '2nd selected', '3rd selected', '4th selected'];

// The three values of My_NSGA2.txt are weighted sums over the market
// scenarios of the description (C.weights); their names say so wherever they
// are shown.
const WEIGHTS_NOTE = 'weights sum to ' + number(C.weight_sum);
const VALUE_NAMES = {
  f1: 'f1: weighted revenue',
  f2: 'f2: weighted guarantee rate',
  f3: 'f3: weighted spill rate',
};
const VALUE_UNITS = {
  f1: REVENUE_UNIT + ' per year, weighted',
  f2: '% of days ≥ ' + C.firm_output + ' MW, weighted',
  f3: '% of released water, weighted',
};
// The values f1, f2 and f3 of My_NSGA2.txt: these weighted values after a
// classic search, a robust search's measures over its records after one
// (report.search). The values of robustness.csv and the recomputed values
// keep VALUE_NAMES.
const FRONT_VALUES = ExplorerLogic.frontValueNames(report.search, {names: VALUE_NAMES, units: VALUE_UNITS});
const FRONT_NAMES = FRONT_VALUES.names;
const FRONT_UNITS = FRONT_VALUES.units;

// A key below a chart for what its own legends do not name. Each entry is
// {label} with one swatch: line (colour, dash, width), ring or square
// (colour), fill (colour) or ramp (colours, low and high text).
function chartKey(id, entries) {
  const chart = document.getElementById(id);
  if (!chart) return;
  let key = document.querySelector('.key[data-for="' + id + '"]');
  if (!key) {
    key = document.createElement('div');
    key.className = 'key';
    key.dataset.for = id;
    chart.after(key);
  }
  key.replaceChildren(...entries.map(keyEntry));
}

// A swatch drawn with the style sheet: a line (solid, dashed or dotted as
// its dash pattern is long or short), a ring, a square, a filled box, a
// colour ramp or a glyph (a character in a colour: a chart's point shape).
function keySwatch(entry) {
  const swatch = document.createElement('span');
  swatch.className = 'swatch';
  const style = swatch.style;
  if (entry.line) {
    const pattern = !entry.dash ? 'solid' : entry.dash[0] >= 4 ? 'dashed' : 'dotted';
    style.borderTop = (entry.width || 2) + 'px ' + pattern + ' ' + entry.line;
    swatch.classList.add('line');
  } else if (entry.ring || entry.square) {
    style.border = '2.5px solid ' + (entry.ring || entry.square);
    swatch.classList.add(entry.ring ? 'ring' : 'square');
  } else if (entry.fill) {
    style.background = entry.fill;
    swatch.classList.add('box');
  } else if (entry.ramp) {
    style.background = 'linear-gradient(to right, ' + entry.ramp.join(', ') + ')';
    swatch.classList.add('ramp');
  } else if (entry.glyph) {
    swatch.textContent = entry.glyph;
    style.color = entry.colour;
    swatch.classList.add('glyph');
  }
  return swatch;
}

// A swatch and its label; a ramp reads "label: low [ramp] high".
function keyEntry(entry) {
  const span = document.createElement('span');
  span.className = 'key-entry';
  if (entry.ramp) {
    span.append(entry.label + ': ' + entry.low);
    span.appendChild(keySwatch(entry));
    span.append(entry.high);
    return span;
  }
  span.appendChild(keySwatch(entry));
  span.append(entry.label);
  return span;
}

// The key entries of the rule of xinput.txt and of the selected candidates.
function ruleKey(swatch) {
  return Object.assign({label: 'the rule of xinput.txt'}, {[swatch]: RULE_COLOUR}, swatch === 'line' ? {dash: [6, 4]} : {});
}

function selectionKeys(swatch) {
  return SELECT_COLOURS.map((c, i) => Object.assign({label: SELECT_NAMES[i]}, {[swatch]: c}, swatch === 'line' ? {width: 3.5} : {}));
}
// The five operating zones between the rule curves, zone 1 on top.
const ZONE_COLOURS = ['#4575b4', '#91bfdb', '#d4ecf3', '#fee090', '#fc8d59'];

// The x axis of a chart over the days of the year, ticked on the 1st of each month.
function dayOfYearAxis(title) {
  return {
    field: 'day', type: 'quantitative', title: title,
    scale: {domain: [1, 366], nice: false},
    axis: {values: MONTH_STARTS, labelExpr: JSON.stringify(MONTHS) + '[indexof(' + JSON.stringify(MONTH_STARTS) + ', datum.value)]'},
  };
}

// The zones of reservoir r with the output each aims at; the fields that bound
// each zone, from zone 1 (above curve 1) to zone 5 (below curve 4).
function zoneNames(r) {
  return C.zone_targets[r - 1].map((t, i) => 'Zone ' + (i + 1) + ': ' + t + ' MW');
}
const ZONE_EDGES = [['c1', 'top'], ['c2', 'c1'], ['c3', 'c2'], ['c4', 'c3'], ['bottom', 'c4']];
const FIXED_LEVEL_KEY = {label: 'fixed levels the curves pass through', line: '#b03a2e', dash: [6, 4], width: 2};
const CURVE_DASHES = {domain: ['Curve 1', 'Curve 2', 'Curve 3', 'Curve 4'], range: [[1, 0], [7, 3], [3, 3], [10, 3, 2, 3]]};
// The key of the curves' dashes: samples 40 px long (a symbol's size is its
// length squared), long enough to show two or more repeats of every pattern.
const CURVE_DASH_LEGEND = {symbolType: 'stroke', symbolSize: 1600, symbolStrokeWidth: 1.6, symbolStrokeColor: '#1d2630'};

// Model facts in the page's text (<span data-fact="firm_output">) come from
// the data's constants, never from literals.
function showFacts() {
  for (const element of document.querySelectorAll('[data-fact]')) {
    element.textContent = number(C[element.dataset.fact]);
  }
}

function failed(error) {
  document.body.dataset.charts = 'failed';
  console.error('rulereport: the charts could not be drawn:', error);
}
