// Draws the report's charts with Vega-Lite from the data embedded in the page.
// Daily series arrive once each, as plain arrays in day order; Vega's flatten
// transform turns them into one row per day.
(function () {
  'use strict';

  const report = JSON.parse(document.getElementById('report-data').textContent);
  const C = report.constants;
  const views = new Map();
  const pending = [];

  const REVENUE_UNIT = 'p.u. × 100 GWh';
  const MONTH_STARTS = [1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335];
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const DAY_INDEX = Array.from({length: C.days}, (_, i) => i);
  const YEAR_DAYS = Array.from({length: 366}, (_, i) => i + 1);
  const TYPICAL_YEARS = ['Year 1 (May-Dec 2008 + Jan-Apr 2020)', 'Year 2 (2009)', 'Year 3 (2012)'];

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

  function draw(id, chart) {
    const element = document.getElementById(id);
    if (!element) return;
    forget(id);
    chart.config = CONFIG;
    pending.push(vegaEmbed(element, chart, EMBED_OPTIONS).then((result) => {
      views.set(id, result);
    }));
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
  function dailyData(fields) {
    const row = Object.assign({s: DAY_INDEX}, fields);
    return {
      data: {values: [row]},
      transform: [
        {flatten: Object.keys(row)},
        {calculate: 'utc(2008, 4, 1 + datum.s)', as: 'date'},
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

  // ---------------------------------------------------------------- front

  function frontRows() {
    return report.population.map((c) => Object.assign({}, c, {
      front: c.first ? 'First front' : 'Dominated',
    }));
  }

  const TIP_CANDIDATE = [
    {field: 'position', type: 'quantitative', title: 'Candidate'},
    {field: 'revenue', type: 'quantitative', title: 'f1 revenue (' + REVENUE_UNIT + '/yr)', format: '.6f'},
    {field: 'guarantee', type: 'quantitative', title: 'f2 guarantee rate (%)', format: '.6f'},
    {field: 'spill', type: 'quantitative', title: 'f3 spill rate (%)', format: '.6f'},
    {field: 'front', type: 'nominal', title: 'Front'},
  ];
  const AXIS = {
    revenue: {field: 'revenue', type: 'quantitative', title: 'Revenue f1 (' + REVENUE_UNIT + ' per year)', scale: {zero: false, padding: 12}},
    guarantee: {field: 'guarantee', type: 'quantitative', title: 'Guarantee rate f2 (% of days ≥ ' + C.firm_output + ' MW)', scale: {zero: false, padding: 12}},
    spill: {field: 'spill', type: 'quantitative', title: 'Spill rate f3 (% of released water)', scale: {zero: false, padding: 12}},
  };

  function pickedRing(x, y, size) {
    return {
      transform: [{filter: 'datum.picked'}],
      mark: {type: 'point', shape: 'circle', size: size, strokeWidth: 2.5, color: '#d62728', filled: false},
      encoding: {x: x, y: y, tooltip: TIP_CANDIDATE},
    };
  }

  function frontScatter(rows) {
    return {
      title: {
        text: 'Final population: revenue against guarantee rate',
        subtitle: 'Colour: spill rate. Circles: first front; triangles: dominated candidates; red ring: the rule of xinput.txt. Wheel to zoom, drag to pan.',
      },
      width: 'container',
      height: 430,
      data: {values: rows},
      layer: [
        {
          params: [{name: 'zoom', select: 'interval', bind: 'scales'}],
          mark: {type: 'point', filled: true, stroke: '#333', strokeWidth: 0.4},
          encoding: {
            x: AXIS.revenue,
            y: AXIS.guarantee,
            color: {field: 'spill', type: 'quantitative', title: 'Spill rate (%)', scale: {scheme: 'viridis'}},
            shape: {field: 'front', type: 'nominal', title: 'Candidates',
              scale: {domain: ['First front', 'Dominated'], range: ['circle', 'triangle-up']}},
            size: {condition: {test: 'datum.first', value: 90}, value: 45},
            opacity: {condition: {test: 'datum.first', value: 0.95}, value: 0.5},
            tooltip: TIP_CANDIDATE,
          },
        },
        pickedRing(AXIS.revenue, AXIS.guarantee, 420),
      ],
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
        tooltip: TIP_CANDIDATE,
      },
    };
    if (withBrush) layer.params = [{name: 'brush', select: {type: 'interval'}}];
    return {width: 265, height: 250, layer: [layer, pickedRing(x, y, 260)]};
  }

  function frontPairs(rows) {
    return {
      title: {
        text: 'The three objectives pairwise',
        subtitle: 'Blue: first front; grey: dominated; red ring: the rule of xinput.txt',
      },
      data: {values: rows},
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
    draw('front-scatter', frontScatter(rows));
    draw('front-pairs', frontPairs(rows));
  }

  // ---------------------------------------------------------------- rule curves

  const ZONE_COLOURS = ['#4575b4', '#91bfdb', '#d4ecf3', '#fee090', '#fc8d59'];

  function curveChart(r, curves) {
    const fixed = C.fixed_levels[r - 1];
    const all = curves.flat();
    const high = Math.max(Math.max(...all), fixed[1]);
    const low = Math.min(...all);
    const span = high - low;
    const top = high + 0.06 * span;
    const bottom = low - 0.08 * span;
    const zones = C.zone_targets[r - 1].map((t, i) => 'Zone ' + (i + 1) + ': ' + t + ' MW');
    const names = ['c1', 'c2', 'c3', 'c4'];
    const xDay = {
      field: 'day', type: 'quantitative', title: 'Day of the year (ticks: the 1st of each month in a common year)',
      scale: {domain: [1, 366], nice: false},
      axis: {values: MONTH_STARTS, labelExpr: JSON.stringify(MONTHS) + '[indexof(' + JSON.stringify(MONTH_STARTS) + ', datum.value)]'},
    };
    const row = {day: YEAR_DAYS, c1: curves[0], c2: curves[1], c3: curves[2], c4: curves[3]};
    const edges = [['c1', 'top'], ['c2', 'c1'], ['c3', 'c2'], ['c4', 'c3'], ['bottom', 'c4']];
    const yAxis = {type: 'quantitative', title: 'Water level (m)', scale: {domain: [bottom, top], nice: false}};
    const zoneLayers = edges.map(([lower, upper], i) => ({
      mark: {type: 'area', opacity: 0.55},
      encoding: {
        x: xDay,
        y: Object.assign({field: lower}, yAxis),
        y2: {field: upper},
        color: {datum: zones[i], type: 'nominal', title: 'Zone (output target)',
          scale: {domain: zones, range: ZONE_COLOURS}, legend: {titleLimit: 300, labelLimit: 300}},
      },
    }));
    const labels = [
      fixed[0] + ' m: fixed summer level (upper bound 1 May-30 Sep)',
      fixed[1] + ' m: full level (upper bound 1 Oct-30 Apr)',
    ];
    return {
      title: {
        text: 'Reservoir ' + r + ': rule curves over the year',
        subtitle: 'Curves 1 (topmost) to 4 split the level range into zones 1 to 5; each zone sets the output the station aims at',
      },
      width: 'container',
      height: 340,
      data: {values: [row]},
      transform: [
        {flatten: ['day'].concat(names)},
        {calculate: String(top), as: 'top'},
        {calculate: String(bottom), as: 'bottom'},
      ],
      layer: zoneLayers.concat([
        {
          transform: [{fold: names, as: ['curve', 'level']}, {calculate: "'Curve ' + slice(datum.curve, 1)", as: 'name'}],
          mark: {type: 'line', color: '#1d2630', strokeWidth: 1.6},
          encoding: {
            x: xDay,
            y: {field: 'level', type: 'quantitative'},
            strokeDash: {field: 'name', type: 'nominal', title: 'Rule curve',
              scale: {domain: ['Curve 1', 'Curve 2', 'Curve 3', 'Curve 4'], range: [[1, 0], [7, 3], [3, 3], [10, 3, 2, 3]]}},
          },
        },
      ]).concat(horizontalLine(fixed[0], labels[0], '#b03a2e'), horizontalLine(fixed[1], labels[1], '#b03a2e'))
        .concat([hoverRule(xDay, [
          {field: 'day', type: 'quantitative', title: 'Day of the year'},
          {field: 'c1', type: 'quantitative', title: 'Curve 1 (m)', format: '.3f'},
          {field: 'c2', type: 'quantitative', title: 'Curve 2 (m)', format: '.3f'},
          {field: 'c3', type: 'quantitative', title: 'Curve 3 (m)', format: '.3f'},
          {field: 'c4', type: 'quantitative', title: 'Curve 4 (m)', format: '.3f'},
        ])]),
    };
  }

  function drawCurves() {
    if (report.curves_1) draw('curves-1', curveChart(1, report.curves_1));
    if (report.curves_2) draw('curves-2', curveChart(2, report.curves_2));
  }

  // ---------------------------------------------------------------- daily series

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
    const present = report.scenarios.filter((s) => s.level !== null && s.output !== null);
    const same = present.length > 1 && present.every((s) =>
      s.output === present[0].output && JSON.stringify(s.level) === JSON.stringify(present[0].level));
    return same ? 'Levels, releases and output are the same in every scenario (the operation does not depend on the market); only the price changes.' : '';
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

  // ---------------------------------------------------------------- typical years

  function drawTypicalYears() {
    if (!report.typical_years) return;
    const rows = [];
    report.typical_years.forEach((years, i) => years.forEach((revenue, t) => rows.push({
      scenario: 'Scenario ' + (i + 1), weight: C.weights[i], year: TYPICAL_YEARS[t], revenue: revenue,
    })));
    draw('typical-chart', {
      title: {text: 'Revenue of the typical years per market scenario'},
      width: 'container',
      height: 300,
      data: {values: rows},
      mark: {type: 'bar', tooltip: true},
      encoding: {
        x: {field: 'scenario', type: 'nominal', title: 'Market scenario', axis: {labelAngle: 0}},
        xOffset: {field: 'year', type: 'nominal', sort: TYPICAL_YEARS},
        y: {field: 'revenue', type: 'quantitative', title: 'Revenue in the year (' + REVENUE_UNIT + ')'},
        color: {field: 'year', type: 'nominal', title: 'Typical year', sort: TYPICAL_YEARS,
          scale: {range: ['#1f5fa8', '#e08214', '#2a7f62']}, legend: {orient: 'bottom', direction: 'horizontal', labelLimit: 400}},
        tooltip: [
          {field: 'scenario', title: 'Scenario'},
          {field: 'weight', title: 'Weight'},
          {field: 'year', title: 'Typical year'},
          {field: 'revenue', type: 'quantitative', title: 'Revenue (' + REVENUE_UNIT + ')', format: '.6g'},
        ],
      },
    });
  }

  // ---------------------------------------------------------------- history

  function historyRows() {
    const h = report.history;
    return h.generation.map((g, i) => ({
      generation: g, evaluations: h.evaluations[i], seconds: h.seconds[i], front_size: h.front_size[i],
      ideal: [h.best_revenue[i], h.best_guarantee[i], h.least_spill[i]].map(number).join(', '),
      hypervolume: h.hypervolume[i],
    }));
  }

  const TIP_HISTORY = [
    {field: 'generation', type: 'quantitative', title: 'Generation'},
    {field: 'evaluations', type: 'quantitative', title: 'Evaluations so far', format: ','},
    {field: 'seconds', type: 'quantitative', title: 'Seconds', format: '.1f'},
    {field: 'front_size', type: 'quantitative', title: 'First front size'},
    {field: 'hypervolume', type: 'quantitative', title: 'Hypervolume', format: '.6g'},
    {field: 'ideal', type: 'nominal', title: 'Best revenue, guarantee rate, least spill'},
  ];

  function historyChart(field, title, yTitle, colour) {
    return {
      title: {text: title},
      width: 'container',
      height: 260,
      data: {values: historyRows()},
      layer: [
        {
          mark: {type: 'line', color: colour, strokeWidth: 1.6, point: {size: 14, color: colour}},
          encoding: {
            x: {field: 'generation', type: 'quantitative', title: 'Generation'},
            y: {field: field, type: 'quantitative', title: yTitle, scale: {zero: false}},
            tooltip: TIP_HISTORY,
          },
        },
      ],
    };
  }

  function drawHistory() {
    if (!report.history || report.history.generation.length === 0) return;
    draw('history-hv', historyChart('hypervolume', 'Hypervolume of the first front', 'Hypervolume (normalised, see the notes)', '#1f5fa8'));
    draw('history-front', historyChart('front_size', 'Size of the first front', 'Candidates on the first front', '#e08214'));
  }

  // ---------------------------------------------------------------- start

  function showVersions() {
    const element = document.getElementById('runtime-versions');
    if (element) {
      element.textContent = 'Vega ' + vega.version + ', Vega-Lite ' + vegaLite.version + ' and vega-embed ' + vegaEmbed.version;
    }
  }

  function failed(error) {
    document.body.dataset.charts = 'failed';
    console.error('rulereport: the charts could not be drawn:', error);
  }

  try {
    showVersions();
    drawFront();
    drawCurves();
    setUpDaily();
    drawTypicalYears();
    drawHistory();
  } catch (error) {
    failed(error);
    return;
  }
  Promise.all(pending).then(() => {
    document.body.dataset.charts = 'ready';
  }, failed);
})();
