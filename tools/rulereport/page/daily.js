// Daily operation over the twelve years, one scenario at a time: levels,
// output, releases and prices from rulesim's files.

function boundsText(pair) {
  return pair[0] + '-' + pair[1] + ' m';
}

function levelChart(r, levels) {
  const b = C.bounds[r - 1];
  const summer = 'utcmonth(datum.date) >= 4 && utcmonth(datum.date) <= 8';
  const base = dailyData({v: levels});
  base.transform.push(
    {calculate: summer + ' ? ' + b.summer[1] + ' : ' + b.other[1], as: 'upper'},
    {calculate: summer + ' ? ' + b.summer[0] + ' : ' + b.other[0], as: 'lower'});
  return Object.assign(base, {
    title: {
      text: 'Reservoir ' + r + ': water level at the start of each day',
      subtitle: 'Shaded: the season bounds, ' + boundsText(b.summer) + ' from 1 May to 30 September, ' +
        boundsText(b.other) + ' from 1 October to 30 April',
    },
    width: 'container',
    height: 190,
    layer: [
      {
        mark: {type: 'area', interpolate: 'step-after', color: '#dce8f4'},
        encoding: {
          x: X_DATE,
          y: {field: 'lower', type: 'quantitative', title: 'Water level (m)', scale: {zero: false}},
          y2: {field: 'upper'},
        },
      },
      {
        params: [ZOOM_X],
        mark: {type: 'line', color: '#1f5fa8', strokeWidth: 1.2},
        encoding: {x: X_DATE, y: {field: 'v', type: 'quantitative'}},
      },
      hoverRule(X_DATE, [
        TIP_DATE,
        {field: 'v', type: 'quantitative', title: 'Level (m)', format: '.2f'},
        {field: 'lower', type: 'quantitative', title: 'Lower bound (m)'},
        {field: 'upper', type: 'quantitative', title: 'Upper bound (m)'},
      ]),
    ],
  });
}

function outputChart(output) {
  const base = dailyData({v: output});
  return Object.assign(base, {
    title: {
      text: 'Total output of the three stations',
      subtitle: 'Days at or above the dashed line count as firm for the guarantee rate',
    },
    width: 'container',
    height: 230,
    layer: [
      {
        params: [ZOOM_X],
        mark: {type: 'line', color: '#2a7f62', strokeWidth: 1},
        encoding: {x: X_DATE, y: {field: 'v', type: 'quantitative', title: 'Total output (MW)'}},
      },
    ].concat(horizontalLine(C.firm_output, C.firm_output + ' MW firm output', '#b03a2e'), [
      hoverRule(X_DATE, [TIP_DATE, {field: 'v', type: 'quantitative', title: 'Total output (MW)', format: '.1f'}]),
    ]),
  });
}

const RESERVOIR_NAMES = ['Reservoir 1', 'Reservoir 2', 'Reservoir 3'];

function releaseChart(releases) {
  const base = dailyData({r1: releases[0], r2: releases[1], r3: releases[2]});
  return Object.assign(base, {
    title: {text: 'Daily release of each reservoir', subtitle: 'All water let out: through the turbines and spilled'},
    width: 'container',
    height: 230,
    layer: [
      {
        params: [ZOOM_X],
        transform: [
          {fold: ['r1', 'r2', 'r3'], as: ['key', 'value']},
          {calculate: "'Reservoir ' + slice(datum.key, 1)", as: 'reservoir'},
        ],
        mark: {type: 'line', strokeWidth: 1, opacity: 0.8},
        encoding: {
          x: X_DATE,
          y: {field: 'value', type: 'quantitative', title: 'Release (m³/s)'},
          color: {field: 'reservoir', type: 'nominal', title: null,
            scale: {domain: RESERVOIR_NAMES, range: ['#1f5fa8', '#e08214', '#7b3294']},
            legend: {orient: 'top'}},
        },
      },
      hoverRule(X_DATE, [
        TIP_DATE,
        {field: 'r1', type: 'quantitative', title: 'Reservoir 1 (m³/s)', format: '.1f'},
        {field: 'r2', type: 'quantitative', title: 'Reservoir 2 (m³/s)', format: '.1f'},
        {field: 'r3', type: 'quantitative', title: 'Reservoir 3 (m³/s)', format: '.1f'},
      ]),
    ],
  });
}

const PRICE_LINES = {domain: ['Reference price', 'Model price'], range: ['#8a96a3', '#c0392b']};

// One line layer per series, drawn in order, so that the model's price lies on
// top of the reference price.
function priceLine(field, name, width) {
  return {
    mark: {type: 'line', strokeWidth: width},
    encoding: {
      x: X_DATE,
      y: {field: field, type: 'quantitative', title: 'Price (p.u.)', scale: {zero: false}},
      color: {datum: name, type: 'nominal', title: null, scale: PRICE_LINES, legend: {orient: 'top'}},
    },
  };
}

function priceChart(k, price, reference) {
  const base = dailyData(reference ? {price: price, reference: reference} : {price: price});
  const tooltip = [TIP_DATE, {field: 'price', type: 'quantitative', title: 'Model price (p.u.)', format: '.4f'}];
  const lines = [];
  if (reference) {
    tooltip.push({field: 'reference', type: 'quantitative', title: 'Reference price (p.u.)', format: '.4f'});
    lines.push(priceLine('reference', 'Reference price', 0.8));
  }
  lines.push(priceLine('price', 'Model price', 1.2));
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
        mark: {type: 'rule', color: '#555', strokeDash: [2, 3]},
        encoding: {y: {field: 'y', type: 'quantitative'}},
      },
      hoverRule(X_DATE, tooltip),
    ]),
  });
}

function missingText(k, file) {
  return 'Not shown for scenario ' + k + ': sce' + k + file + ' was not found.';
}

function sharedNote() {
  return X.sameOperation(report.scenarios) ? 'Levels, releases and output are the same in every scenario (the operation does not depend on the market); only the price changes.' : '';
}

function drawDaily(k) {
  const s = report.scenarios[k - 1];
  for (let r = 1; r <= 3; ++r) {
    if (s.level === null) note('levels-' + r, missingText(k, 'Zup.txt'));
    else draw('levels-' + r, levelChart(r, series(s.level[r - 1])));
  }
  if (s.output === null) note('output', missingText(k, 'PP.txt'));
  else draw('output', outputChart(series(s.output)));
  if (s.release === null) note('release', missingText(k, 'Qout.txt'));
  else draw('release', releaseChart(s.release.map(series)));
  if (s.price === null) note('price', missingText(k, 'PRICE.txt'));
  else draw('price', priceChart(k, series(s.price), series(s.reference)));
}

function setUpDaily() {
  const select = document.getElementById('scenario');
  if (!select) return;
  document.getElementById('daily-note').textContent = sharedNote();
  select.addEventListener('change', () => drawDaily(Number(select.value)));
  drawDaily(Number(select.value));
}
