// The rule curves of reservoirs 1 and 2 with the zones between them, of the
// rule shown in the daily operation (see daily.js): the simulated rule's
// rule_curves.txt and rule_curves2.txt, or the curves the page's model draws
// for another rule.

function curveChart(r, curves) {
  const fixed = C.fixed_levels[r - 1];
  const [bottom, top] = X.levelDomain(curves, fixed[1]);
  const zones = zoneNames(r);
  const names = ['c1', 'c2', 'c3', 'c4'];
  const xDay = dayOfYearAxis('Day of the year (ticks: the 1st of each month in a common year)');
  const row = {day: YEAR_DAYS, c1: curves[0], c2: curves[1], c3: curves[2], c4: curves[3]};
  const yAxis = {type: 'quantitative', title: 'Water level (m)', scale: {domain: [bottom, top], nice: false}};
  const zoneLayers = ZONE_EDGES.map(([lower, upper], i) => ({
    mark: {type: 'area', opacity: 0.55},
    encoding: {
      x: xDay,
      y: Object.assign({field: lower}, yAxis),
      y2: {field: upper},
      color: {datum: zones[i], type: 'nominal', title: 'Zone (output target)',
        scale: {domain: zones, range: ZONE_COLOURS}, legend: {titleLimit: 300, labelLimit: 300}},
    },
  }));
  const labels = X.fixedLevelLabels(fixed, C.bounds[r - 1]);
  return {
    title: {
      text: ruleTitle('Reservoir ' + r + ': rule curves over the year'),
      subtitle: ruleSubtitle('Curves 1 (topmost) to 4 split the level range into zones 1 to 5; each zone sets the output the station aims at'),
    },
    width: 'container',
    height: 340,
    data: {name: 'curves'},
    datasets: {curves: [row]},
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
          strokeDash: {field: 'name', type: 'nominal', title: 'Rule curve', scale: CURVE_DASHES, legend: CURVE_DASH_LEGEND},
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

const CURVE_FILES = ['rule_curves.txt', 'rule_curves2.txt'];

// Draws the curves of the rule shown, or where the simulated rule's file is
// missing says so; the promise settles once drawn.
function drawCurves() {
  const drawn = [];
  for (const r of [1, 2]) {
    const id = 'curves-' + r;
    if (!document.getElementById(id)) continue;
    const curves = operation.simulation ? operation.simulation.yearCurves[r - 1] : r === 1 ? report.curves_1 : report.curves_2;
    if (!curves) {
      note(id, 'Reservoir ' + r + ' not shown: ' + CURVE_FILES[r - 1] + ' was not found.');
      chartKey(id, []);
      continue;
    }
    drawn.push(drawOrUpdate(id, curveChart(r, curves)));
    chartKey(id, [FIXED_LEVEL_KEY]);
  }
  return Promise.all(drawn);
}

