// Daily operation over the period's years, one scenario at a time: levels,
// releases, output and prices of the rule shown. That is the simulated rule,
// drawn from rulesim's files, or any rule the page's model simulates on the
// run's data set and description (a candidate asked for in the explorer, an
// edited rule): "Rule shown" chooses among them, and the rule-curve section
// above shows the same rule. The level and release of each reservoir have
// charts of their own, shown for all three reservoirs or one; every chart
// covers all the operating years or one of them.

const OPERATING_YEARS = X.operatingYears(C.days, C.first_year);
const RESERVOIR_COLOURS = ['#1f5fa8', '#e08214', '#7b3294'];
const LEVEL_FILL = '#dce8f4';
const OUTPUT_COLOUR = '#2a7f62';
const FIRM_COLOUR = '#b03a2e';
const LIMIT_COLOUR = '#555';
const RULE_CURVE_COLOUR = '#1d2630';
const daily = {reservoir: 'all', year: 'all'};

// The rule the daily and rule-curve charts show. `shown` is its key in the
// chooser (SIMULATED for the simulated rule, whose series are rulesim's
// files); `rules` holds every rule asked for, by key ({key, label, genes});
// `simulation` the model's series of the shown rule (null for the simulated
// rule), recomputed before the next drawing when `stale`; `asking` the rule
// last asked for while the model may still load, `problem` what went wrong
// with it. Drawings run one at a time: `wanted` counts the requests, `drawn`
// the last one drawn, so that the requests made while one drawing runs give
// one drawing after it (and after `first`, the page's first drawing);
// `eager` when one of them did not follow an edit, `lazy` while a drawing
// that only follows an edit runs, `frame` the animation frame it waits for.
const SIMULATED = 'simulated';
const operation = {
  rules: new Map(),
  shown: SIMULATED,
  simulation: null,
  stale: false,
  asked: 0,
  asking: null,
  wanted: 0,
  drawn: 0,
  eager: false,
  lazy: false,
  drawing: null,
  first: Promise.resolve(),
  frame: 0,
  problem: '',
};

// The day of the year (1..366) whose rule-curve levels day_index s uses: the
// day's date in its calendar year, as the model's calendar takes it.
const CURVE_DAYS = DAY_INDEX.map((s) => {
  const date = Date.UTC(C.first_year, 4, 1 + s);
  return Math.round((date - Date.UTC(new Date(date).getUTCFullYear(), 0, 1)) / 86400000) + 1;
});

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

// ------------------------------------------------ the rule shown

// The rule shown, when the page's model simulated it, else null.
function modelRule() {
  return operation.simulation ? operation.rules.get(operation.shown) : null;
}

// A chart's title and subtitle name a rule the page's model simulated and say
// where its numbers come from; the simulated rule's charts read as before.
function ruleTitle(text) {
  const rule = modelRule();
  return rule ? text + ': ' + rule.label : text;
}

function ruleSubtitle(subtitle) {
  const rule = modelRule();
  if (!rule) return subtitle;
  return [subtitle, 'The model\'s evaluation in this page of ' + rule.label + ', on the run\'s data set and description (not rulesim\'s files)'];
}

// Each curve of a year (days 1..366 at 0..365) on the days of the period.
function periodCurves(curves) {
  return curves.map((curve) => CURVE_DAYS.map((day) => curve[day - 1]));
}

// The model's series of a rule as the charts take them: plain arrays, the
// curves over the days of the year and over the period's days.
function preparedSimulation(simulation) {
  const plain = (values) => Array.from(values);
  const year = (curves) => curves.map((curve) => plain(curve).slice(1));
  const yearCurves = [year(simulation.curves.res1), year(simulation.curves.res2)];
  return {
    level: simulation.level.map(plain),
    release: simulation.release.map(plain),
    output: plain(simulation.output),
    price: simulation.price.map(plain),
    yearCurves: yearCurves,
    dayCurves: yearCurves.map(periodCurves),
  };
}

// The curves of rule_curves.txt and rule_curves2.txt on the period's days,
// worked out once.
let simulatedDayCurves = null;
function simulatedCurves() {
  if (!simulatedDayCurves) {
    simulatedDayCurves = [report.curves_1, report.curves_2].map((curves) => curves && periodCurves(curves));
  }
  return simulatedDayCurves;
}

function missingText(k, file) {
  return 'Not shown for scenario ' + k + ': sce' + k + file + ' was not found.';
}

// What the daily charts draw for scenario k: the shown rule's series, and
// for the simulated rule the note of each of rulesim's files that is missing
// (false where it is there).
function dailySeries(k) {
  const s = report.scenarios[k - 1];
  const reference = s && s.reference !== null ? series(s.reference) : null;
  const m = operation.simulation;
  if (m) {
    return {level: m.level, release: m.release, output: m.output, price: m.price[k - 1], reference: reference,
      curves: m.dayCurves, missing: {}};
  }
  return {
    level: s.level && s.level.map(series),
    release: s.release && s.release.map(series),
    output: series(s.output),
    price: series(s.price),
    reference: reference,
    curves: simulatedCurves(),
    missing: {
      level: s.level === null && missingText(k, 'Zup.txt'),
      release: s.release === null && missingText(k, 'Qout.txt'),
      output: s.output === null && missingText(k, 'PP.txt'),
      price: s.price === null && missingText(k, 'PRICE.txt'),
    },
  };
}

// ------------------------------------------------ the charts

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

// The four rule curves as thin lines over the days, told apart by their
// dashes as on the rule-curve charts.
function ruleCurveLayers(span) {
  return CURVE_DASHES.range.map((dash, c) => ({
    mark: {type: 'line', color: RULE_CURVE_COLOUR, strokeWidth: 0.9, opacity: 0.75, strokeDash: dash},
    encoding: {x: xDate(span), y: {field: 'c' + (c + 1), type: 'quantitative'}},
  }));
}

const RULE_CURVE_KEYS = CURVE_DASHES.domain.map((name, c) => Object.assign(
  {label: 'rule ' + name.toLowerCase() + (c === 0 ? ' (topmost)' : ''), line: RULE_CURVE_COLOUR, width: 1},
  c === 0 ? {} : {dash: CURVE_DASHES.range[c]}));

// Reservoir r's level against its season bounds and, for reservoirs 1 and 2,
// the four rule curves of the rule shown (`curves`, per day, or null).
function levelChart(r, levels, curves, span) {
  const b = C.bounds[r - 1];
  // The bound of each day by its season window: May-September (months 4 to
  // 8 from 0), October-December, January-April.
  const seasonal = (side) => 'utcmonth(datum.date) >= 4 && utcmonth(datum.date) <= 8 ? ' + b.may_sep[side] +
    ' : utcmonth(datum.date) >= 9 ? ' + b.oct_dec[side] + ' : ' + b.jan_apr[side];
  const fields = {v: levels};
  if (curves) curves.forEach((curve, c) => { fields['c' + (c + 1)] = curve; });
  const base = dailyData(fields, span);
  base.transform.push({calculate: seasonal(1), as: 'upper'}, {calculate: seasonal(0), as: 'lower'});
  const flat = flatText(X.sliceDays(levels, span), 'm', span);
  const bounds = 'Shaded: the season bounds, ' + X.seasonBoundsText(b) + (curves ? '; thin lines: the rule curves' : '');
  const tooltip = [
    TIP_DATE,
    {field: 'v', type: 'quantitative', title: 'Level (m)', format: '.2f'},
    {field: 'lower', type: 'quantitative', title: 'Lower bound (m)'},
    {field: 'upper', type: 'quantitative', title: 'Upper bound (m)'},
  ].concat(curves ? CURVE_DASHES.domain.map((name, c) => ({field: 'c' + (c + 1), type: 'quantitative', title: name + ' (m)', format: '.3f'})) : []);
  return Object.assign(base, {
    title: {
      text: ruleTitle('Reservoir ' + r + ': water level at the start of each day' + (flat ? ', ' + flat : '')),
      subtitle: ruleSubtitle(bounds),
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
    ].concat(curves ? ruleCurveLayers(span) : [], [
      {
        params: [ZOOM_X],
        mark: {type: 'line', color: RESERVOIR_COLOURS[r - 1], strokeWidth: flat ? 2.5 : 1.2},
        encoding: {x: xDate(span), y: {field: 'v', type: 'quantitative'}},
      },
      hoverRule(xDate(span), tooltip),
    ]), X.sliceDays(levels, span), flat),
  });
}

function outputChart(output, span) {
  const base = dailyData({v: output}, span);
  const flat = flatText(X.sliceDays(output, span), 'MW', span);
  return Object.assign(base, {
    title: {
      text: ruleTitle('Total output of the three stations' + (flat ? ', ' + flat : '')),
      subtitle: ruleSubtitle('Days at or above the dashed line count as firm for the guarantee rate'),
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
      text: ruleTitle('Reservoir ' + r + ': daily release' + (flat ? ', ' + flat : '')),
      subtitle: ruleSubtitle('All water let out: through the turbines and spilled'),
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
      text: ruleTitle('Scenario ' + k + ': market price' + (reference ? ' against the reference price' : '')),
      subtitle: ruleSubtitle('Dotted: the price floor ' + C.price_floor + ' and cap ' + C.price_cap + ' p.u.'),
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

function sharedNote() {
  const same = operation.simulation || X.sameOperation(report.scenarios);
  return same ? 'Levels, releases and output are the same in every scenario (the operation does not depend on the market); only the price changes.' : '';
}

// Draws a chart whose data is its one named dataset. When the chart in the
// box has the same layers, marks and axes and differs only in that data
// (the same rule after an edit, say), only its data is replaced: no new
// view, no flicker.
// While an edit is followed (operation.lazy) a drawn chart out of sight waits
// until it is scrolled into sight, so that a drag redraws only what is seen.
const drawnShapes = new Map();
const waitingCharts = new Map();
function drawOrUpdate(id, chart) {
  const element = document.getElementById(id);
  const result = views.get(id);
  if (operation.lazy && result && element && !inSight(element)) {
    waitingCharts.set(id, chart);
    watchSight(element);
    return Promise.resolve();
  }
  waitingCharts.delete(id);
  const name = Object.keys(chart.datasets)[0];
  const shape = JSON.stringify(Object.assign({}, chart, {datasets: null}));
  if (result && drawnShapes.get(id) === shape) return result.view.data(name, chart.datasets[name]).runAsync();
  drawnShapes.set(id, shape);
  return draw(id, chart);
}

function inSight(element) {
  const box = element.getBoundingClientRect();
  return box.height > 0 && box.bottom > 0 && box.top < window.innerHeight;
}

// Draws a waiting chart once its box comes into sight.
let sightWatch = null;
function watchSight(element) {
  if (!sightWatch) {
    sightWatch = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        const chart = entry.isIntersecting && waitingCharts.get(entry.target.id);
        if (chart) drawOrUpdate(entry.target.id, chart).catch(failed);
      }
    });
  }
  sightWatch.observe(element);
}

// Draws the chart, or says why not; the key below names its marks.
function drawOrNote(id, missing, chart, key) {
  if (missing) {
    note(id, missing);
    chartKey(id, []);
    return undefined;
  }
  chartKey(id, key);
  return drawOrUpdate(id, chart());
}

function drawReservoir(source, r, span) {
  const shown = daily.reservoir === 'all' || Number(daily.reservoir) === r;
  const group = document.querySelector('.daily-reservoir[data-reservoir="' + r + '"]');
  if (group) group.hidden = !shown;
  if (!shown) {
    forget('levels-' + r);
    forget('release-' + r);
    return [];
  }
  const curves = r <= 2 ? source.curves[r - 1] : null;
  return [
    drawOrNote('levels-' + r, source.missing.level,
      () => levelChart(r, source.level[r - 1], curves, span), [
        {label: 'water level at the start of the day', line: RESERVOIR_COLOURS[r - 1]},
        {label: 'season bounds (the allowed range)', fill: LEVEL_FILL},
      ].concat(curves ? RULE_CURVE_KEYS : [])),
    drawOrNote('release-' + r, source.missing.release,
      () => releaseChart(r, source.release[r - 1], span), [
        {label: 'daily release of reservoir ' + r, line: RESERVOIR_COLOURS[r - 1]},
      ]),
  ];
}

// Draws the daily charts of the rule shown; the promise settles once drawn.
function drawDaily() {
  const section = document.getElementById('daily');
  const select = document.getElementById('scenario');
  if (!select) return Promise.resolve();
  const k = Number(select.value);
  const source = dailySeries(k);
  const span = chosenYear();
  document.getElementById('daily-note').textContent = sharedNote();
  let drawn = [];
  for (let r = 1; r <= 3; ++r) drawn = drawn.concat(drawReservoir(source, r, span));
  drawn.push(drawOrNote('output', source.missing.output, () => outputChart(source.output, span), [
    {label: 'total output', line: OUTPUT_COLOUR},
    {label: 'firm output, ' + C.firm_output + ' MW', line: FIRM_COLOUR, dash: [6, 4]},
  ]));
  drawn.push(drawOrNote('price', source.missing.price, () => priceChart(k, source.price, source.reference, span), [
    {label: 'price floor and cap', line: LIMIT_COLOUR, dash: [2, 3], width: 1.5},
  ]));
  // <section data-shown> names what the charts show once they are drawn, and
  // data-rule-shown the rule they show.
  const state = 'scenario ' + k + ', reservoir ' + daily.reservoir + ', year ' + daily.year;
  const drawing = state + ', rule ' + operation.shown;
  section.dataset.drawing = drawing;
  return Promise.all(drawn).then(() => {
    if (section.dataset.drawing !== drawing) return;
    section.dataset.shown = state;
    section.dataset.ruleShown = operation.shown;
  }, failed);
}

// ------------------------------------------------ choosing the rule shown

// The sentence beside the chooser: why the chooser holds only the simulated
// rule, what a rule of the model is, or what went wrong with one.
function showRuleNote() {
  const element = document.getElementById('rule-note');
  if (!element) return;
  const rule = modelRule();
  let text;
  if (operation.problem) {
    text = operation.problem;
  } else if (cascadeModel.state === 'off') {
    text = cascadeModel.reason;
  } else if (rule) {
    text = 'Shown: ' + rule.label + ', as the page\'s model simulates it on the run\'s data set and description.';
  } else if (cascadeModel.state === 'on') {
    text = 'A candidate selected in the explorer is shown here, computed by the page\'s model ("Show its daily operation" under it brings it into view).';
  } else {
    text = 'The page\'s model is loading.';
  }
  element.textContent = text;
  element.className = operation.problem || cascadeModel.state === 'off' ? 'note-inline' : 'hint';
}

// The rule-curve and daily sections say which rule they show; the notes that
// rulesim's files are of another rule concern the simulated rule alone.
function showShownRule() {
  const chooser = document.getElementById('daily-rule');
  if (chooser) chooser.value = operation.shown;
  const rule = modelRule();
  for (const stale of document.querySelectorAll('#daily > .note.stale, #rule-curves > .note.stale')) stale.hidden = rule !== null;
  const curvesRule = document.getElementById('curves-rule');
  if (curvesRule) {
    curvesRule.hidden = !rule;
    curvesRule.textContent = rule ? 'Shown: the curves of ' + rule.label + ', drawn by the page\'s model through its anchors (the rule chosen under "Rule shown" in the daily operation below).' : '';
  }
  showRuleNote();
}

// Simulates the shown rule again after its genes changed; on a failure the
// charts keep the last series and the note says why.
function simulateShownRule() {
  operation.stale = false;
  const rule = operation.rules.get(operation.shown);
  if (!rule) return;
  try {
    operation.simulation = preparedSimulation(cascadeModel.simulate(rule.genes));
    operation.problem = '';
  } catch (error) {
    operation.problem = 'The page\'s model could not simulate ' + rule.label + ': ' + error.message;
  }
}

function redrawShownRule() {
  if (operation.stale) simulateShownRule();
  showShownRule();
  return Promise.all([drawCurves(), drawDaily()]).catch(failed);
}

// Asks for the charts of the rule shown now; the promise settles once a
// drawing made after the request is done. A request that follows an edit
// (`following`) lets the charts out of sight wait.
function requestDrawing(following) {
  operation.wanted += 1;
  if (following !== true) operation.eager = true;
  if (!operation.drawing) {
    operation.drawing = (async () => {
      try {
        await operation.first;
        while (operation.drawn < operation.wanted) {
          const wanted = operation.wanted;
          // Only requests that follow an edit: the charts out of sight wait.
          operation.lazy = !operation.eager;
          operation.eager = false;
          const drawing = redrawShownRule();
          operation.lazy = false;
          await drawing;
          operation.drawn = wanted;
        }
      } finally {
        operation.drawing = null;
      }
    })();
  }
  return operation.drawing;
}

// A rule kept in the chooser under its key, with a copy of its genes.
function keepRule(rule) {
  const kept = operation.rules.get(rule.key) || {key: rule.key};
  kept.label = rule.label;
  kept.genes = Array.from(rule.genes, Number);
  operation.rules.set(rule.key, kept);
  const chooser = document.getElementById('daily-rule');
  if (chooser) {
    let option = [...chooser.options].find((o) => o.value === rule.key);
    if (!option) {
      option = document.createElement('option');
      option.value = rule.key;
      chooser.appendChild(option);
    }
    option.textContent = rule.label.charAt(0).toUpperCase() + rule.label.slice(1) + ', computed in this page';
  }
  return kept;
}

// Shows a rule's operation in the daily and rule-curve sections: `rule` is
// {key, label, genes} (48 numbers), added to the chooser when new, or null
// for the simulated rule's files. The promise settles once the charts are
// drawn (at once, unchanged, when the page's model is off). Of several
// requests the last one wins. `following` (a candidate just selected in the
// explorer) lets the charts out of sight wait until they are scrolled to.
function showRuleOperation(rule, following) {
  const asked = ++operation.asked;
  operation.asking = rule;
  if (!rule) {
    Object.assign(operation, {shown: SIMULATED, simulation: null, stale: false, problem: ''});
    return requestDrawing();
  }
  return cascadeModel.ready.then(() => {
    if (asked !== operation.asked) return undefined;
    // The rule as last refreshed while the model was loading.
    const kept = keepRule(operation.asking);
    let simulation;
    try {
      simulation = preparedSimulation(cascadeModel.simulate(kept.genes));
    } catch (error) {
      operation.problem = 'The page\'s model could not simulate ' + kept.label + ': ' + error.message;
      showRuleNote();
      return undefined;
    }
    Object.assign(operation, {shown: kept.key, simulation: simulation, stale: false, problem: ''});
    return requestDrawing(following);
  }, () => undefined);
}

// A rule whose genes changed (an edit in progress): its new genes are kept,
// and when it is the rule shown its charts follow, drawn at most once per
// animation frame and never while a drawing runs, so that only the latest
// genes are drawn.
function refreshRuleOperation(rule) {
  if (!operation.rules.has(rule.key)) {
    if (operation.asking && operation.asking.key === rule.key) operation.asking = rule;
    return;
  }
  keepRule(rule);
  if (operation.shown !== rule.key) return;
  operation.stale = true;
  if (operation.frame) return;
  operation.frame = requestAnimationFrame(() => {
    operation.frame = 0;
    requestDrawing(true);
  });
}

// Without the page's model the chooser holds the simulated rule alone, and
// the scenarios offered are those of rulesim's files, as without a model.
function modelOff() {
  operation.asked += 1;
  const chooser = document.getElementById('daily-rule');
  for (const option of chooser ? [...chooser.options] : []) {
    if (option.value !== SIMULATED) option.remove();
  }
  for (const button of document.querySelectorAll('button.show-operation')) button.remove();
  const select = document.getElementById('scenario');
  const withFiles = select ? [...select.options].filter((o) => o.dataset.files !== '0') : [];
  const shownBefore = select ? select.value : '';
  if (withFiles.length) {
    for (const option of [...select.options]) if (option.dataset.files === '0') option.remove();
  }
  const wasShown = operation.simulation !== null;
  operation.rules.clear();
  Object.assign(operation, {shown: SIMULATED, simulation: null, stale: false});
  if (wasShown || (select && select.value !== shownBefore)) return requestDrawing();
  showShownRule();
  return undefined;
}

function setUpRuleChooser() {
  const chooser = document.getElementById('daily-rule');
  if (!chooser) return;
  chooser.addEventListener('change', () => showRuleOperation(operation.rules.get(chooser.value) || null));
  showRuleNote();
  cascadeModel.ready.then(showRuleNote, modelOff);
}

// ------------------------------------------------ setting up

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
  select.addEventListener('change', () => requestDrawing());
  const reservoir = document.getElementById('daily-reservoir');
  reservoir.addEventListener('change', () => {
    daily.reservoir = reservoir.value;
    requestDrawing();
  });
  const year = document.getElementById('daily-year');
  fillYears(year);
  year.addEventListener('change', () => {
    daily.year = year.value;
    requestDrawing();
  });
  setUpRuleChooser();
  // The first drawing, of the simulated rule (and the page's other charts
  // drawn so far, the rule curves among them): later ones wait for it.
  operation.first = Promise.all([drawDaily()].concat(pending)).catch(() => {});
}
