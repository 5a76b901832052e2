// Daily operation over the period's years, one scenario at a time: levels,
// releases, output and prices from rulesim's files. The level and release of
// each reservoir have charts of their own, shown for all three reservoirs or
// one; every chart covers all the operating years or one of them.

const OPERATING_YEARS = X.operatingYears(C.days, C.first_year);
const RESERVOIR_COLOURS = ['#1f5fa8', '#e08214', '#7b3294'];
const LEVEL_FILL = '#dce8f4';
const OUTPUT_COLOUR = '#2a7f62';
const FIRM_COLOUR = '#b03a2e';
const LIMIT_COLOUR = '#555';
const daily = {reservoir: 'all', year: 'all'};

function dayText(index) {
  const date = new Date(Date.UTC(C.first_year, 4, 1 + index));
  return date.getUTCDate() + ' ' + MONTHS[date.getUTCMonth()] + ' ' + date.getUTCFullYear();
}

// The operating year chosen ({label, from, to}), or null for all of them.
function chosenYear() {
  return OPERATING_YEARS.find((y) => y.label === daily.year) || null;
}

// The date axis: over one year, a tick on the 1st of each month.
function xDate(span) {
  if (!span) return X_DATE;
  return Object.assign({}, X_DATE, {axis: Object.assign({}, X_DATE.axis, {tickCount: {interval: 'month', step: 1}})});
}

function periodText(span) {
  const from = span ? span.from : 0;
  const to = span ? span.to : C.days;
  return dayText(from) + ' to ' + dayText(to - 1);
}

// What a chart of a series that never moves says about it, on the chart and
// in its subtitle, so that it does not pass for an empty chart.
function flatText(values, unit, span) {
  const value = X.flatValue(values);
  return value === null ? null : 'constant at ' + number(value) + ' ' + unit + ' from ' + periodText(span);
}

function flatLabel(values, text) {
  return {
    data: {values: [{y: values[0], label: text}]},
    mark: {type: 'text', align: 'left', baseline: 'top', dx: 8, dy: 6, fontSize: 13, fontWeight: 600, color: '#1d2630'},
    encoding: {x: {value: 0}, y: {field: 'y', type: 'quantitative'}, text: {field: 'label'}},
  };
}

function withFlatLabel(layers, values, text) {
  return text ? layers.concat([flatLabel(values, text)]) : layers;
}

function levelChart(r, levels, span) {
  const b = C.bounds[r - 1];
  // The bound of each day by its season window: May-September (months 4 to
  // 8 from 0), October-December, January-April.
  const seasonal = (side) => 'utcmonth(datum.date) >= 4 && utcmonth(datum.date) <= 8 ? ' + b.may_sep[side] +
    ' : utcmonth(datum.date) >= 9 ? ' + b.oct_dec[side] + ' : ' + b.jan_apr[side];
  const base = dailyData({v: levels}, span);
  base.transform.push({calculate: seasonal(1), as: 'upper'}, {calculate: seasonal(0), as: 'lower'});
  const flat = flatText(X.sliceDays(levels, span), 'm', span);
  const bounds = 'Shaded: the season bounds, ' + X.seasonBoundsText(b);
  return Object.assign(base, {
    title: {
      text: 'Reservoir ' + r + ': water level at the start of each day' + (flat ? ', ' + flat : ''),
      subtitle: bounds,
    },
    width: 'container',
    height: 190,
    layer: withFlatLabel([
      {
        mark: {type: 'area', interpolate: 'step-after', color: LEVEL_FILL},
        encoding: {
          x: xDate(span),
          y: {field: 'lower', type: 'quantitative', title: 'Water level (m)', scale: {zero: false}},
          y2: {field: 'upper'},
        },
      },
      {
        params: [ZOOM_X],
        mark: {type: 'line', color: RESERVOIR_COLOURS[r - 1], strokeWidth: flat ? 2.5 : 1.2},
        encoding: {x: xDate(span), y: {field: 'v', type: 'quantitative'}},
      },
      hoverRule(xDate(span), [
        TIP_DATE,
        {field: 'v', type: 'quantitative', title: 'Level (m)', format: '.2f'},
        {field: 'lower', type: 'quantitative', title: 'Lower bound (m)'},
        {field: 'upper', type: 'quantitative', title: 'Upper bound (m)'},
      ]),
    ], X.sliceDays(levels, span), flat),
  });
}

function outputChart(output, span) {
  const base = dailyData({v: output}, span);
  const flat = flatText(X.sliceDays(output, span), 'MW', span);
  return Object.assign(base, {
    title: {
      text: 'Total output of the three stations' + (flat ? ', ' + flat : ''),
      subtitle: 'Days at or above the dashed line count as firm for the guarantee rate',
    },
    width: 'container',
    height: 230,
    layer: withFlatLabel([
      {
        params: [ZOOM_X],
        mark: {type: 'line', color: OUTPUT_COLOUR, strokeWidth: 1},
        encoding: {x: xDate(span), y: {field: 'v', type: 'quantitative', title: 'Total output (MW)'}},
      },
    ].concat(horizontalLine(C.firm_output, C.firm_output + ' MW firm output', FIRM_COLOUR), [
      hoverRule(xDate(span), [TIP_DATE, {field: 'v', type: 'quantitative', title: 'Total output (MW)', format: '.1f'}]),
    ]), X.sliceDays(output, span), flat),
  });
}

// One reservoir's release alone, on its own scale, so that no reservoir's
// floods hide another's.
function releaseChart(r, release, span) {
  const base = dailyData({v: release}, span);
  const flat = flatText(X.sliceDays(release, span), 'm³/s', span);
  return Object.assign(base, {
    title: {
      text: 'Reservoir ' + r + ': daily release' + (flat ? ', ' + flat : ''),
      subtitle: 'All water let out: through the turbines and spilled',
    },
    width: 'container',
    height: 190,
    layer: withFlatLabel([
      {
        params: [ZOOM_X],
        mark: {type: 'line', color: RESERVOIR_COLOURS[r - 1], strokeWidth: 1},
        encoding: {x: xDate(span), y: {field: 'v', type: 'quantitative', title: 'Release (m³/s)'}},
      },
      hoverRule(xDate(span), [TIP_DATE, {field: 'v', type: 'quantitative', title: 'Reservoir ' + r + ' release (m³/s)', format: '.1f'}]),
    ], X.sliceDays(release, span), flat),
  });
}

const PRICE_LINES = {domain: ['Reference price', 'Model price'], range: ['#8a96a3', '#c0392b']};

// One line layer per series, drawn in order, so that the model's price lies on
// top of the reference price.
function priceLine(field, name, width, span) {
  return {
    mark: {type: 'line', strokeWidth: width},
    encoding: {
      x: xDate(span),
      y: {field: field, type: 'quantitative', title: 'Price (p.u.)', scale: {zero: false}},
      color: {datum: name, type: 'nominal', title: null, scale: PRICE_LINES, legend: {orient: 'top'}},
    },
  };
}

function priceChart(k, price, reference, span) {
  const base = dailyData(reference ? {price: price, reference: reference} : {price: price}, span);
  const tooltip = [TIP_DATE, {field: 'price', type: 'quantitative', title: 'Model price (p.u.)', format: '.4f'}];
  const lines = [];
  if (reference) {
    tooltip.push({field: 'reference', type: 'quantitative', title: 'Reference price (p.u.)', format: '.4f'});
    lines.push(priceLine('reference', 'Reference price', 0.8, span));
  }
  lines.push(priceLine('price', 'Model price', 1.2, span));
  lines[0].params = [ZOOM_X];
  return Object.assign(base, {
    title: {
      text: 'Scenario ' + k + ': market price' + (reference ? ' against the reference price' : ''),
      subtitle: 'Dotted: the price floor ' + C.price_floor + ' and cap ' + C.price_cap + ' p.u.',
    },
    width: 'container',
    height: 240,
    layer: lines.concat([
      {
        data: {values: [{y: C.price_floor}, {y: C.price_cap}]},
        mark: {type: 'rule', color: LIMIT_COLOUR, strokeDash: [2, 3]},
        encoding: {y: {field: 'y', type: 'quantitative'}},
      },
      hoverRule(xDate(span), tooltip),
    ]),
  });
}

function missingText(k, file) {
  return 'Not shown for scenario ' + k + ': sce' + k + file + ' was not found.';
}

function sharedNote() {
  return X.sameOperation(report.scenarios) ? 'Levels, releases and output are the same in every scenario (the operation does not depend on the market); only the price changes.' : '';
}

// Draws the chart, or says why not; the key below names its marks.
function drawOrNote(id, missing, chart, key) {
  if (missing) {
    note(id, missing);
    chartKey(id, []);
    return undefined;
  }
  chartKey(id, key);
  return draw(id, chart());
}

function drawReservoir(k, s, r, span) {
  const shown = daily.reservoir === 'all' || Number(daily.reservoir) === r;
  const group = document.querySelector('.daily-reservoir[data-reservoir="' + r + '"]');
  if (group) group.hidden = !shown;
  if (!shown) {
    forget('levels-' + r);
    forget('release-' + r);
    return [];
  }
  return [
    drawOrNote('levels-' + r, s.level === null && missingText(k, 'Zup.txt'),
      () => levelChart(r, series(s.level[r - 1]), span), [
        {label: 'water level at the start of the day', line: RESERVOIR_COLOURS[r - 1]},
        {label: 'season bounds (the allowed range)', fill: LEVEL_FILL},
      ]),
    drawOrNote('release-' + r, s.release === null && missingText(k, 'Qout.txt'),
      () => releaseChart(r, series(s.release[r - 1]), span), [
        {label: 'daily release of reservoir ' + r, line: RESERVOIR_COLOURS[r - 1]},
      ]),
  ];
}

function drawDaily() {
  const section = document.getElementById('daily');
  const k = Number(document.getElementById('scenario').value);
  const s = report.scenarios[k - 1];
  const span = chosenYear();
  let drawn = [];
  for (let r = 1; r <= 3; ++r) drawn = drawn.concat(drawReservoir(k, s, r, span));
  drawn.push(drawOrNote('output', s.output === null && missingText(k, 'PP.txt'),
    () => outputChart(series(s.output), span), [
      {label: 'total output', line: OUTPUT_COLOUR},
      {label: 'firm output, ' + C.firm_output + ' MW', line: FIRM_COLOUR, dash: [6, 4]},
    ]));
  drawn.push(drawOrNote('price', s.price === null && missingText(k, 'PRICE.txt'),
    () => priceChart(k, series(s.price), series(s.reference), span), [
      {label: 'price floor and cap', line: LIMIT_COLOUR, dash: [2, 3], width: 1.5},
    ]));
  // <section data-shown> names what the charts show once they are drawn.
  const state = 'scenario ' + k + ', reservoir ' + daily.reservoir + ', year ' + daily.year;
  section.dataset.drawing = state;
  Promise.all(drawn).then(() => {
    if (section.dataset.drawing === state) section.dataset.shown = state;
  }, failed);
}

function fillYears(select) {
  for (const year of OPERATING_YEARS) {
    const option = document.createElement('option');
    option.value = year.label;
    option.textContent = year.label + ' (' + periodText(year) + ')';
    select.appendChild(option);
  }
}

function setUpDaily() {
  const select = document.getElementById('scenario');
  if (!select) return;
  document.getElementById('daily-note').textContent = sharedNote();
  select.addEventListener('change', drawDaily);
  const reservoir = document.getElementById('daily-reservoir');
  reservoir.addEventListener('change', () => {
    daily.reservoir = reservoir.value;
    drawDaily();
  });
  const year = document.getElementById('daily-year');
  fillYears(year);
  year.addEventListener('change', () => {
    daily.year = year.value;
    drawDaily();
  });
  drawDaily();
}
