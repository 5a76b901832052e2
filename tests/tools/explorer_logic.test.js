// The report explorer's page logic under node's test runner:
//   node --test tests/tools/explorer_logic.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const X = require(path.join(__dirname, '../../report/explorer_logic.js'));

// Three candidates as rulereport embeds them for a description of
// `scenarios` market scenarios: columns, candidate i's revenue in scenario k
// 10 i + k, the rates of candidate 1 differing by scenario, candidate 2 the
// rule of xinput.txt.
function embedded(evaluated, scenarios = 6) {
  const perCandidate = (i) => Array.from({length: scenarios}, (_, k) => 10 * i + k + 1);
  const data = {
    scenarios: scenarios,
    position: [0, 1, 2],
    values: [150.5, 95.25, 3.5, 149.0, 96.0, 2.0, 151.75, 94.0, 4.25],
    rank: [1, 1, 2],
    picked: [2],
    genes: ['0.1 0.2', '0.3 0.4', '0.5 0.6'],
    not_evaluated: evaluated ? '' : 'data files not found in the run folder: TGRZQ.txt',
    differing: [1],
    objectives: null,
  };
  if (evaluated) {
    Object.assign(data, {
      objectives: [49.5, 4.75, 3.5, 51, 4, 2, 48.25, 6, 4.25],
      revenue: [0, 1, 2].flatMap(perCandidate),
      guarantee: [95.25, new Array(scenarios - 1).fill(96).concat([95.5]), 94],
      spill: [3.5, 2, 4.25],
      knot_unit: 0.001,
      curves: [[[1, 400000, 365, 0]], [[1, 395000, 365, -1000]], [[1, 350000, 100, 5000, 265, -5000]]],
    });
  }
  return data;
}

test('knots decode to 366 daily levels on straight lines between them', () => {
  const cases = [
    {knots: [1, 400000, 365, 0], day: {1: 400, 200: 400, 366: 400}},
    {knots: [1, 395000, 365, -1000], day: {1: 395, 366: 394}},
    // Up 5 m over 100 days, then back down over 265 days.
    {knots: [1, 350000, 100, 5000, 265, -5000], day: {1: 350, 51: 352.5, 101: 355, 366: 350}},
  ];
  for (const c of cases) {
    const levels = X.decodeKnots(c.knots, 0.001);
    assert.equal(levels.length, 366);
    for (const [day, level] of Object.entries(c.day)) {
      assert.ok(Math.abs(levels[day - 1] - level) < 1e-9, `day ${day}: ${levels[day - 1]} != ${level}`);
    }
  }
});

test('candidate rows carry the file values, ranks and the evaluation', () => {
  const rows = X.candidateRows(embedded(true));
  assert.equal(rows.length, 3);
  assert.deepEqual([rows[1].f1, rows[1].f2, rows[1].f3, rows[1].rank], [149.0, 96.0, 2.0, 1]);
  assert.deepEqual(rows[1].objectives, [51, 4, 2]);
  assert.deepEqual(rows[1].revenue, [11, 12, 13, 14, 15, 16]);
  // One rate stands for all six scenarios; six stay six.
  assert.deepEqual(rows[0].guarantee, [95.25, 95.25, 95.25, 95.25, 95.25, 95.25]);
  assert.deepEqual(rows[1].guarantee, [96, 96, 96, 96, 96, 95.5]);
  assert.deepEqual(rows.map((r) => r.picked), [false, false, true]);
  assert.deepEqual(rows.map((r) => r.differs), [false, true, false]);
  const curves = X.candidateCurves(embedded(true), 2);
  assert.equal(curves.length, 1);
  assert.ok(Math.abs(curves[0][100] - 355) < 1e-9);
});

test('every axis of the parallel coordinates has its better end on top', () => {
  for (const axis of X.axes(6)) {
    const scale = X.axisScale([1, 2], 30, 330, axis.lowOnTop);
    const [best, worst] = axis.better === 'high' ? [2, 1] : [1, 2];
    assert.ok(scale.y(best) < scale.y(worst), axis.key);
    assert.match(axis.direction, /^better ↑/, axis.key);
  }
  assert.deepEqual(X.axes(0).map((a) => a.lowOnTop), [false, false, true]);
  assert.deepEqual(X.axes(0).map((a) => a.label),
    ['f1 weighted revenue', 'f2 weighted guarantee %', 'f3 weighted spill %']);
});

test('every parallel axis names its unit, the robustness columns too', () => {
  const all = X.robustColumns(true).map((c) => c.key);
  const axes = X.axes(3, all);
  assert.equal(axes.length, 3 + 3 + all.length);
  for (const axis of axes) assert.ok(typeof axis.unit === 'string' && axis.unit.length > 0, axis.key);
  const unitOf = (key) => axes.find((a) => a.key === key).unit;
  assert.equal(unitOf('rev3'), unitOf('f1'));
  assert.equal(unitOf('p10_revenue'), unitOf('f1'));
  assert.equal(unitOf('p10_guarantee'), '% of days');
  assert.equal(unitOf('p90_spill'), '% of water released');
  assert.equal(unitOf('sd_spill'), '% of water released');
  assert.equal(unitOf('share_meeting'), '% of records');
});

// A robust search's front: its three values are the measures it ranked by,
// named on the axes and in the table with their units; the better ends stay
// those of the classic values (the first two better higher, the third lower);
// without a search the classic names come back unchanged.
test('a robust search names the front values by its measures', () => {
  const search = {
    records: '20', method: 'bootstrap', records_seed: '1',
    measures: ['p10_revenue', 'share_meeting', 'p90_spill'],
    labels: ['p10 revenue over 20 records', 'share of the 20 records meeting the thresholds', 'p90 spill rate over 20 records'],
    units: ['p.u. × 100 GWh per year, weighted', 'share of records, 0 to 1', '% of released water, weighted'],
  };
  const axes = X.axes(2, ['p10_revenue'], search);
  assert.deepEqual(axes.map((a) => a.label), [
    'f1: p10 revenue over 20 records', 'f2: share of the 20 records meeting the thresholds',
    'f3: p90 spill rate over 20 records', 'revenue, scenario 1', 'revenue, scenario 2', 'p10 revenue over records']);
  assert.deepEqual(axes.slice(0, 3).map((a) => a.unit), search.units);
  assert.deepEqual(axes.slice(0, 3).map((a) => a.lowOnTop), [false, false, true]);
  assert.deepEqual(X.axes(0, null, null).map((a) => a.label), X.axes(0).map((a) => a.label));
  const classic = {names: {f1: 'a'}, units: {f1: 'b'}};
  assert.equal(X.frontValueNames(null, classic), classic);
  const named = X.frontValueNames(search, classic);
  assert.equal(named.names.f2, 'f2: share of the 20 records meeting the thresholds');
  assert.equal(named.units.f3, '% of released water, weighted');
});

// The levels and bounds a label states are the description's, whatever they
// are: a summer level above its season's bound is said as such, never as
// the bound.
test('the labels of the fixed levels and the season bounds follow the description', () => {
  const sample = {may_sep: [370, 391.8], oct_dec: [350, 400], jan_apr: [350, 400]};
  assert.deepEqual(X.fixedLevelLabels([391.8, 400], sample),
    ['391.8 m: summer level, the upper bound 1 May-30 Sep', '400 m: full level, the upper bound 1 Oct-30 Apr']);
  assert.equal(X.seasonBoundsText(sample), '370-391.8 m from 1 May to 30 September, 350-400 m from 1 October to 30 April');
  const changed = {may_sep: [370, 390], oct_dec: [350, 400], jan_apr: [352.5, 398]};
  assert.deepEqual(X.fixedLevelLabels([391.8, 400], changed), [
    '391.8 m: summer level (upper bound 1 May-30 Sep: 390 m)',
    '400 m: full level (upper bound 1 Oct-31 Dec: 400 m, 1 Jan-30 Apr: 398 m)',
  ]);
  assert.equal(X.seasonBoundsText(changed),
    '370-390 m from 1 May to 30 September, 350-400 m from 1 October to 31 December, 352.5-398 m from 1 January to 30 April');
  assert.deepEqual(X.fixedLevelLabels([190, 199], {may_sep: [170, 190], oct_dec: [160, 200], jan_apr: [160, 200]}),
    ['190 m: summer level, the upper bound 1 May-30 Sep', '199 m: full level (upper bound 1 Oct-30 Apr: 200 m)']);
});

test('without the data set the rows hold only what the result file holds', () => {
  const data = embedded(false);
  const rows = X.candidateRows(data);
  assert.equal(rows[0].objectives, null);
  assert.equal(rows[0].revenue, null);
  assert.equal(X.candidateCurves(data, 0), null);
  assert.deepEqual(X.axes(0).map((a) => a.key), ['f1', 'f2', 'f3']);
  assert.deepEqual(X.axes(6).map((a) => a.key), ['f1', 'f2', 'f3', 'rev1', 'rev2', 'rev3', 'rev4', 'rev5', 'rev6']);
});

test('each candidate carries its own results of every scenario the description has', () => {
  for (const scenarios of [1, 3, 6, 9]) {
    const data = embedded(true, scenarios);
    const rows = X.candidateRows(data);
    const expected = (i) => Array.from({length: scenarios}, (_, k) => 10 * i + k + 1);
    assert.deepEqual(rows.map((r) => r.revenue), [0, 1, 2].map(expected), `${scenarios} scenarios`);
    assert.deepEqual(rows[0].guarantee, new Array(scenarios).fill(95.25), `${scenarios} scenarios`);
    assert.equal(rows[1].guarantee.length, scenarios);
    assert.equal(rows[2].spill.length, scenarios);
    // One revenue axis per scenario, and each reads its candidate's own revenue.
    const axes = X.axes(X.scenarioCount(data));
    assert.deepEqual(axes.slice(3).map((a) => a.label), expected(0).map((k) => 'revenue, scenario ' + k));
    assert.equal(X.axisValue(rows[2], 'rev' + scenarios), 20 + scenarios);
    assert.deepEqual(X.sortRows(rows, 'rev' + scenarios, false).map((r) => r.position), [2, 1, 0]);
  }
  // Revenues that do not fit the count stop the page rather than shift between candidates.
  const shifted = Object.assign(embedded(true, 3), {scenarios: 6});
  assert.throws(() => X.candidateRows(shifted), /9 scenario revenues for 3 candidates of 6 scenarios/);
  assert.throws(() => X.candidateRows(Object.assign(embedded(true), {scenarios: undefined})), /no scenario count/);
  assert.equal(X.candidateRows(embedded(false, 9))[0].revenue, null);
});

test('brushes keep the rows inside every brushed range, ends included', () => {
  const rows = X.candidateRows(embedded(true));
  const positions = (brushes) => X.filterRows(rows, brushes).map((r) => r.position);
  const cases = [
    {brushes: {}, expect: [0, 1, 2]},
    {brushes: X.setBrush({}, 'f1', 151.75, 150.5), expect: [0, 2]},  // drag upward or downward
    {brushes: X.setBrush({}, 'f3', 2.0, 3.5), expect: [0, 1]},
    {brushes: X.setBrush(X.setBrush({}, 'f1', 150, 152), 'f3', 2, 3.5), expect: [0]},  // two axes at once
    {brushes: X.setBrush({}, 'rev2', 11.5, 30), expect: [1, 2]},  // a scenario revenue axis
    {brushes: X.setBrush({}, 'f2', 10, 20), expect: []},
  ];
  for (const c of cases) assert.deepEqual(positions(c.brushes), c.expect, JSON.stringify(c.brushes));
  // A drag of no height and clearing take a brush away; others stay.
  const two = X.setBrush(X.setBrush({}, 'f1', 150, 152), 'f3', 2, 3.5);
  assert.deepEqual(Object.keys(X.setBrush(two, 'f1', 151, 151)), ['f3']);
  assert.deepEqual(Object.keys(X.clearBrush(two, 'f3')), ['f1']);
  assert.deepEqual(Object.keys(two), ['f1', 'f3'], 'brushes are not changed in place');
  assert.equal(X.rangeText([150.123456, 151.5]), '150.123 .. 151.500');
});

test('sorting by any column keeps ties in position order', () => {
  const rows = X.candidateRows(embedded(true));
  rows.push(Object.assign({}, rows[0], {position: 3, index: 3}));
  const order = (key, ascending) => X.sortRows(rows, key, ascending).map((r) => r.position);
  assert.deepEqual(order('f1', true), [1, 0, 3, 2]);
  assert.deepEqual(order('f1', false), [2, 0, 3, 1]);
  assert.deepEqual(order('rank', true), [0, 1, 3, 2]);
  assert.deepEqual(order('rev1', false), [2, 1, 0, 3]);
  assert.deepEqual(rows.map((r) => r.position), [0, 1, 2, 3], 'the rows themselves stay in order');
});

test('a long table lists the first rows and keeps the marked ones in sight', () => {
  const rows = Array.from({length: 10}, (_, i) => ({index: i, position: i, picked: i === 8}));
  const listed = (selected) => X.listedRows(rows, 3, selected).map((r) => r.index);
  assert.deepEqual(listed([]), [0, 1, 2, 8]);
  assert.deepEqual(listed([1, 9]), [0, 1, 2, 8, 9]);
  assert.deepEqual(X.listedRows(rows.slice(0, 2), 3, []).map((r) => r.index), [0, 1]);
});

test('selection holds up to four candidates in the order chosen', () => {
  let s = [];
  for (const i of [5, 2, 7]) s = X.toggleSelection(s, i);
  assert.deepEqual(s, [5, 2, 7]);
  assert.deepEqual(X.toggleSelection(s, 2), [5, 7], 'choosing again takes it out');
  s = X.toggleSelection(s, 9);
  assert.deepEqual(s, [5, 2, 7, 9]);
  assert.deepEqual(X.toggleSelection(s, 1), [2, 7, 9, 1], 'a fifth replaces the oldest');
  assert.deepEqual(X.differences([10, 12.5, 9, null]), [0, 2.5, -1, null]);
  assert.deepEqual(X.differences([null, 1]), [null, null]);
});

test('a candidate is saved as xinput.txt with its genes one per line', () => {
  assert.equal(X.xinputText('0.123456 0.500000\n1.000000'), '0.123456\n0.500000\n1.000000\n');
  assert.deepEqual(X.commands(17), ['rulepick --position 17 --force', 'rulesim', 'rulereport']);
});

test('a column title sorts by it best first, and again turns the order round', () => {
  const cases = [
    // [current key, ascending, clicked key, expected key, expected ascending]
    ['position', true, 'position', 'position', false],
    ['f1', false, 'f1', 'f1', true],
    ['position', true, 'f1', 'f1', false],  // highest revenue on top
    ['position', true, 'f2', 'f2', false],  // highest guarantee rate on top
    ['f1', false, 'f3', 'f3', true],        // lowest spill rate on top
    ['f1', true, 'rank', 'rank', true],
    ['f3', false, 'position', 'position', true],
  ];
  for (const [key, ascending, clicked, expectKey, expectAscending] of cases) {
    assert.deepEqual(X.nextSort(key, ascending, clicked), {sortKey: expectKey, ascending: expectAscending},
      `${key} ${ascending} then ${clicked}`);
  }
});

test('an axis scale puts values between its ends and reads heights back', () => {
  const scale = X.axisScale([10, 20], 30, 330);
  assert.equal(scale.y(10), 330, 'the lowest value at the bottom');
  assert.equal(scale.y(20), 30, 'the highest at the top');
  assert.equal(scale.y(15), 180);
  for (const v of [10, 12.5, 17.25, 20]) assert.ok(Math.abs(scale.value(scale.y(v)) - v) < 1e-12, String(v));
  // A drag past either end of the axis reads as that end.
  assert.equal(scale.value(0), 20);
  assert.equal(scale.value(400), 10);
  // All values equal: half-way up, not a division by zero.
  assert.equal(X.axisScale([5, 5], 30, 330).y(5), 180);
  // An axis whose low values are better runs downward: low on top.
  const spill = X.axisScale([10, 20], 30, 330, true);
  assert.equal(spill.y(10), 30, 'the lowest value on top');
  assert.equal(spill.y(20), 330);
  for (const v of [10, 12.5, 17.25, 20]) assert.ok(Math.abs(spill.value(spill.y(v)) - v) < 1e-12, String(v));
  assert.equal(spill.value(0), 10);
  assert.equal(spill.value(400), 20);
  assert.deepEqual(X.axisPositions(1000, 3, 50), [50, 500, 950]);
  assert.deepEqual(X.axisPositions(1000, 1, 50), [50]);
});

test('the line colour runs along the ramp and stops at its ends', () => {
  const ramp = ['#000000', '#ff8000', '#ffffff'];
  assert.equal(X.rampColour(ramp, 0), 'rgb(0,0,0)');
  assert.equal(X.rampColour(ramp, 0.5), 'rgb(255,128,0)');
  assert.equal(X.rampColour(ramp, 0.75), 'rgb(255,192,128)');
  assert.equal(X.rampColour(ramp, 1), 'rgb(255,255,255)');
  assert.equal(X.rampColour(ramp, -3), 'rgb(0,0,0)');
  assert.equal(X.rampColour(ramp, 7), 'rgb(255,255,255)');
});

test('a rule-curve chart spans every curve and the full level, with room around', () => {
  // Levels 150..170 m, full level 175 m: span 25, 2 m below and 1.5 m above.
  const [bottom, top] = X.levelDomain([[160, 170], [150, 155]], 175);
  assert.ok(Math.abs(bottom - 148) < 1e-12 && Math.abs(top - 176.5) < 1e-12, `${bottom} ${top}`);
  // A curve above the full level sets the top itself.
  const [, high] = X.levelDomain([[150, 180]], 175);
  assert.ok(Math.abs(high - 181.8) < 1e-12, String(high));
});

test('a difference to the first candidate shows its sign apart from its size', () => {
  assert.equal(X.differenceText(2.5, 6), '+2.500000');
  assert.equal(X.differenceText(-1, 0), '−1');
  assert.equal(X.differenceText(0, 2), '±0.00');
  assert.equal(X.differenceText(-0.0000004, 6), '−0.000000');
});

test('the operation counts as shared only when every scenario refers to the same series', () => {
  const s = (output, level) => ({output, level});
  const cases = [
    {scenarios: [s(0, [1, 2, 3]), s(0, [1, 2, 3]), s(0, [1, 2, 3])], same: true},
    {scenarios: [s(0, [1, 2, 3]), s(4, [1, 2, 3])], same: false},
    {scenarios: [s(0, [1, 2, 3]), s(0, [1, 2, 5])], same: false},
    // Scenarios without the files are left out; one scenario alone has nothing to share.
    {scenarios: [s(0, [1, 2, 3]), s(null, null), s(0, [1, 2, 3])], same: true},
    {scenarios: [s(0, [1, 2, 3]), s(null, null)], same: false},
  ];
  for (const c of cases) assert.equal(X.sameOperation(c.scenarios), c.same, JSON.stringify(c.scenarios));
});

test('recomputed objectives turn the way the file shows them, so differences agree in sign', () => {
  // Objective 2 is 200 minus the weighted guarantee rate: a candidate with the
  // lower objective 2 has the higher guarantee rate, and both differences say so.
  const first = {f: [150.5, 99.087383, 3.5], objectives: [49.5, 200 - 99.087383, 3.5]};
  const other = {f: [149.0, 98.268246, 2.0], objectives: [51, 200 - 98.268246, 2.0]};
  const recomputed = [first, other].map((c) => X.recomputedValues(c.objectives, 200));
  assert.deepEqual(recomputed[0], [150.5, 99.087383, 3.5]);
  for (let o = 0; o < 3; ++o) {
    const file = X.differences([first.f[o], other.f[o]])[1];
    const again = X.differences([recomputed[0][o], recomputed[1][o]])[1];
    assert.equal(Math.sign(file), Math.sign(again), `value ${o + 1}`);
    assert.equal(X.differenceText(file, 6), X.differenceText(again, 6), `value ${o + 1}`);
  }
  assert.equal(X.differenceText(X.differences([99.087383, 98.268246])[1], 6), '−0.819137');
  assert.equal(X.recomputedValues(null, 200), null);
});

test('values show six decimals; the full value has 17 significant digits and never shows', () => {
  assert.equal(X.shownValue(98.81984712345678), '98.819847');
  assert.equal(X.shownValue(null), '–');
  assert.equal(X.fullValue(98.81984712345678), '98.819847123456782');
  assert.equal(X.fullValue(0.1), '0.10000000000000001');
  assert.equal(X.fullValue(0.5), '0.5');
  assert.equal(X.fullValue(undefined), '');
  // What a page's text may not hold: numbers of 14 or more significant digits.
  assert.deepEqual(X.longNumbers('f2 98.819847, weights 0.9973, 4383 days'), []);
  assert.deepEqual(X.longNumbers('objective 101.18015287654321 and 0.00012345678901234'),
    ['101.18015287654321', '0.00012345678901234']);
  assert.deepEqual(X.longNumbers('run 2026-01-01, 1,234,567 evaluations'), []);
});

test('a series of one value throughout is flat; one that moves is not', () => {
  const cases = [
    {values: [79, 79, 79], flat: 79},
    {values: [79], flat: 79},
    {values: [79, 79, 79.001], flat: null},
    {values: [], flat: null},
    {values: null, flat: null},
  ];
  for (const c of cases) assert.equal(X.flatValue(c.values), c.flat, JSON.stringify(c.values));
});

test('the twelve operating years run from 1 May to 30 April, leap days included', () => {
  const years = X.operatingYears(4383, 2008);
  assert.equal(years.length, 12);
  assert.deepEqual(years[0], {label: '2008-09', from: 0, to: 365});
  assert.deepEqual(years[3], {label: '2011-12', from: 1095, to: 1461});  // 29 Feb 2012
  assert.deepEqual(years[11], {label: '2019-20', from: 4017, to: 4383});  // 29 Feb 2020
  for (let i = 1; i < years.length; ++i) assert.equal(years[i].from, years[i - 1].to);
  // A shorter series ends its last year early.
  assert.deepEqual(X.operatingYears(400, 2008), [{label: '2008-09', from: 0, to: 365}, {label: '2009-10', from: 365, to: 400}]);
  const days = Array.from({length: 4383}, (_, i) => i);
  assert.deepEqual(X.sliceDays(days, years[1]).slice(0, 2), [365, 366]);
  assert.equal(X.sliceDays(days, years[11]).length, 366);
  assert.equal(X.sliceDays(days, null), days);
});

// ---------------------------------------------------------------- robustness.csv

// robustness.csv as rulereport embeds it for the three candidates of
// embedded(): the columns but the position, a row per candidate in
// population order, an empty share as null.
function robustnessData(withShare) {
  const columns = [];
  for (const value of ['revenue', 'guarantee', 'spill']) {
    for (const measure of ['historical', 'mean', 'sd', 'p10', 'p90', 'worst', 'regret', 'max_regret']) columns.push(measure + '_' + value);
  }
  columns.push('share_meeting');
  // Candidate i's column c holds 100 i + c; shares 0.9, 0.25 and 0.5.
  const table = [0, 1, 2].map((i) => columns.map((_, c) => 100 * i + c));
  table.forEach((row, i) => { row[columns.length - 1] = withShare ? [0.9, 0.25, 0.5][i] : null; });
  return {records: 40, thresholds: withShare, other_data_set: false, columns, table};
}

test('robustness columns reach each row by name, the share in per cent', () => {
  for (const withShare of [true, false]) {
    const rows = X.candidateRows(embedded(true), robustnessData(withShare));
    assert.equal(X.axisValue(rows[1], 'historical_revenue'), 100);
    assert.equal(X.axisValue(rows[2], 'p10_guarantee'), 211);
    assert.equal(X.axisValue(rows[0], 'max_regret_spill'), 23);
    assert.equal(X.axisValue(rows[1], 'share_meeting'), withShare ? 25 : null);
    // The candidates' own columns stay as they were.
    assert.equal(X.axisValue(rows[1], 'f1'), 149.0);
    assert.equal(X.axisValue(rows[1], 'rev2'), 12);
    assert.deepEqual(X.robustColumns(withShare).map((c) => c.key).slice(-2),
      withShare ? ['max_regret_spill', 'share_meeting'] : ['regret_spill', 'max_regret_spill']);
  }
  assert.equal(X.candidateRows(embedded(true))[0].robust, null);
  const rows = X.candidateRows(embedded(true), robustnessData(true));
  const positions = (list) => list.map((r) => r.position);
  assert.deepEqual(positions(X.filterRows(rows, X.setBrush({}, 'p10_revenue', 100, 250))), [1, 2]);
  assert.deepEqual(positions(X.filterRows(rows, X.setBrush({}, 'share_meeting', 40, 95))), [0, 2]);
  assert.deepEqual(positions(X.sortRows(rows, 'share_meeting', false)), [0, 2, 1]);
  assert.deepEqual(X.extent(rows, 'sd_spill'), [18, 218]);
});

// The regret view: regrets on the historical record from the historical
// values of the front, and the candidates in the order of their mean regret,
// the least first, so that the best stand on top.
test('the regret on the historical record is the shortfall against the best of the front there', () => {
  const data = robustnessData(false);
  const column = (name) => data.columns.indexOf(name);
  // Historical revenue 5, 9, 7; guarantee 90, 80, 95; spill 3, 2, 4.
  [[5, 90, 3], [9, 80, 2], [7, 95, 4]].forEach((values, i) => {
    ['revenue', 'guarantee', 'spill'].forEach((v, k) => { data.table[i][column('historical_' + v)] = values[k]; });
  });
  // Mean regret of revenue 0.25, 0.5, 0 (candidate 2 is best over the records, 1 on the historical record).
  [0.25, 0.5, 0].forEach((r, i) => { data.table[i][column('regret_revenue')] = r; });
  const rows = X.candidateRows(embedded(true), data);
  const regret = (value) => rows.map((r) => X.axisValue(r, 'historical_regret_' + value));
  assert.deepEqual(regret('revenue'), [4, 0, 2]);
  assert.deepEqual(regret('guarantee'), [5, 15, 0]);
  assert.deepEqual(regret('spill'), [1, 0, 2]);
  for (const key of ['regret_revenue', 'max_regret_guarantee', 'historical_regret_spill']) assert.equal(X.betterEnd(key), 'low', key);
  assert.deepEqual(X.sortRows(rows, 'regret_revenue', X.betterEnd('regret_revenue') === 'low').map((r) => r.position), [2, 0, 1]);
  assert.deepEqual(X.sortRows(rows, 'historical_regret_revenue', true).map((r) => r.position), [1, 2, 0]);
  const charted = X.robustChartRows(X.sortRows(rows, 'regret_revenue', true), [], 2);
  assert.deepEqual(charted.map((r) => [r.position, r.order, r.regret_revenue, r.historical_regret_revenue]), [[2, 0, 0, 2], [0, 1, 0.25, 4]]);
});

test('the robustness chart offers the first 25, the first 100 and all, every row with room for its label', () => {
  const choices = (n) => X.robustRowChoices(n).map((c) => [c.rows, c.text]);
  assert.deepEqual(choices(8), [[8, 'all 8']]);
  assert.deepEqual(choices(25), [[25, 'all 25']]);
  assert.deepEqual(choices(200), [[25, 'the first 25'], [100, 'the first 100'], [200, 'all 200']]);
  assert.deepEqual(choices(2000), [[25, 'the first 25'], [100, 'the first 100'], [500, 'the first 500 (the most drawn)']]);
  for (const rows of [1, 25, 100, 500]) {
    const step = X.robustRowStep(rows);
    assert.ok(step >= 13 && step <= 18, `${rows} rows: ${step} px each`);
  }
  assert.equal(X.robustRowStep(25), 18);
});

test('a robustness column sorts best first and its axis has its better end on top', () => {
  const cases = [
    // [key, better end]: spreads and shortfalls are better small, spill rates low.
    ['mean_revenue', 'high'], ['p10_guarantee', 'high'], ['p90_guarantee', 'high'], ['worst_revenue', 'high'],
    ['historical_spill', 'low'], ['p10_spill', 'low'], ['p90_spill', 'low'], ['worst_spill', 'low'],
    ['sd_revenue', 'low'], ['regret_guarantee', 'low'], ['max_regret_revenue', 'low'], ['max_regret_spill', 'low'],
    ['share_meeting', 'high'], ['f1', 'high'], ['f3', 'low'], ['rev4', 'high'], ['rank', 'low'], ['position', 'low'],
  ];
  for (const [key, better] of cases) {
    assert.equal(X.betterEnd(key), better, key);
    const from = key === 'position' ? 'f1' : 'position';
    assert.deepEqual(X.nextSort(from, true, key), {sortKey: key, ascending: better === 'low'}, key);
  }
  // Chosen robustness axes follow the others, in the columns' order whatever the order chosen.
  const axes = X.axes(6, ['share_meeting', 'sd_guarantee', 'p10_revenue']);
  assert.deepEqual(axes.map((a) => a.key).slice(9), ['p10_revenue', 'sd_guarantee', 'share_meeting']);
  for (const axis of axes.slice(9)) {
    const scale = X.axisScale([1, 2], 30, 330, axis.lowOnTop);
    const [best, worst] = X.betterEnd(axis.key) === 'high' ? [2, 1] : [1, 2];
    assert.ok(scale.y(best) < scale.y(worst), axis.key);
  }
  assert.deepEqual(X.defaultRobustAxes(true), ['p10_revenue', 'p10_guarantee', 'p90_spill', 'share_meeting']);
  assert.deepEqual(X.defaultRobustAxes(false), ['p10_revenue', 'p10_guarantee', 'p90_spill']);
});

test('ranks count the better values; equal values share the better rank', () => {
  assert.deepEqual(X.ranks([3, 1, 3, 2], 'high'), [1, 4, 1, 3]);
  assert.deepEqual(X.ranks([3, 1, 3, 2], 'low'), [3, 1, 3, 2]);
  assert.deepEqual([1, 2, 3, 4, 11, 12, 13, 21, 22, 101, 111].map(X.ordinal),
    ['1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '101st', '111th']);
});

test('a candidate is flagged when among the best quarter on the historical record but the worse half over the records', () => {
  // Rows of candidates given their historical and pessimistic values of one
  // value; the other two values equal for all (never flagged).
  const rows = (value, historical, pessimistic) => historical.map((h, i) => {
    const robust = {};
    for (const v of ['revenue', 'guarantee', 'spill']) {
      robust['historical_' + v] = 0;
      robust[X.pessimisticKey(v)] = 0;
    }
    robust['historical_' + value] = h;
    robust[X.pessimisticKey(value)] = pessimistic[i];
    return {index: i, position: 10 + i, robust: robust};
  });
  const cases = [
    // Four candidates: the best quarter is rank 1, the worse half ranks 3 and 4.
    {what: 'best historically, worst p10', value: 'revenue', historical: [9, 8, 7, 6], pessimistic: [1, 8, 7, 6], flagged: [[10, 1, 4]]},
    {what: 'second historically, worst p10', value: 'revenue', historical: [8, 9, 7, 6], pessimistic: [1, 8, 7, 6], flagged: []},
    {what: 'best historically, p10 in the better half', value: 'guarantee', historical: [9, 8, 7, 6], pessimistic: [7.5, 8, 7, 6], flagged: []},
    {what: 'least spill historically, most spill at p90', value: 'spill', historical: [1, 2, 3, 4], pessimistic: [9, 2, 3, 4], flagged: [[10, 1, 4]]},
    {what: 'most spill historically', value: 'spill', historical: [4, 2, 3, 1], pessimistic: [9, 2, 3, 1.5], flagged: []},
    // Eight candidates: the best quarter is ranks 1 and 2, the worse half ranks 5 to 8.
    {what: 'second historically, fifth p10', value: 'revenue', historical: [8, 9, 7, 6, 5, 4, 3, 2], pessimistic: [4.5, 9, 7, 6, 5, 4, 3, 2], flagged: [[10, 2, 5]]},
    {what: 'first historically, fourth p10', value: 'revenue', historical: [9, 8, 7, 6, 5, 4, 3, 2], pessimistic: [6.5, 9, 7, 8, 5, 4, 3, 2], flagged: []},
    {what: 'third historically, last p10', value: 'revenue', historical: [7, 9, 8, 6, 5, 4, 3, 2], pessimistic: [0, 9, 8, 6, 5, 4, 3, 2], flagged: []},
    {what: 'all equal', value: 'revenue', historical: [5, 5, 5, 5], pessimistic: [5, 5, 5, 5], flagged: []},
    {what: 'two, the better one historically worse over the records', value: 'revenue', historical: [9, 8], pessimistic: [1, 2], flagged: [[10, 1, 2]]},
    {what: 'a candidate alone', value: 'revenue', historical: [9], pessimistic: [1], flagged: []},
  ];
  for (const c of cases) {
    const flags = X.robustnessFlags(rows(c.value, c.historical, c.pessimistic));
    assert.deepEqual(flags.map((f) => [f.position, f.historicalRank, f.pessimisticRank]), c.flagged, c.what);
    for (const f of flags) {
      assert.equal(f.value, c.value, c.what);
      assert.equal(f.column, c.value === 'spill' ? 'p90_spill' : 'p10_' + c.value, c.what);
      assert.equal(f.of, c.historical.length, c.what);
    }
  }
});

// Thousands of candidates, as a large front gives them: rows whose values
// repeat (ties), flagged and charted without one call per pair of candidates
// or one argument per candidate.
function largeFront(n) {
  return Array.from({length: n}, (_, i) => {
    const robust = {};
    for (const v of X.ROBUST_VALUES) {
      robust['historical_' + v] = (i * 7919) % 997;
      robust[X.pessimisticKey(v)] = (i * 104729) % 991;
    }
    return {index: i, position: i, picked: i === 5, robust: robust};
  });
}

test('a large front ranks, flags and charts every candidate it can show, and says how many', () => {
  // Ranks by sorting agree with counting the better values, ties included.
  const values = largeFront(600).map((r) => r.robust.historical_revenue);
  for (const better of ['high', 'low']) {
    const counted = values.map((v) => 1 + values.filter((w) => (better === 'low' ? w < v : w > v)).length);
    assert.deepEqual(X.ranks(values, better), counted, better);
  }
  for (const n of [1600, 2000, 32768]) {
    const rows = largeFront(n);
    const flags = X.robustnessFlags(rows);
    assert.ok(flags.length > 0, `${n}: some candidates are flagged`);
    const sorted = X.sortRows(rows, 'p10_revenue', false);
    const charted = X.robustChartRows(sorted, flags);
    assert.equal(charted.length, Math.min(n, X.ROBUST_CHART_LIMIT), String(n));
    assert.deepEqual(charted.slice(0, 3).map((r) => r.position), sorted.slice(0, 3).map((r) => r.position));
    charted.forEach((r, order) => assert.equal(r.order, order));
    const flagged = new Set(flags.filter((f) => f.value === 'spill').map((f) => f.index));
    for (const r of charted) assert.equal(r.flag_spill, flagged.has(r.index), `${n}: candidate ${r.position}`);
  }
  assert.deepEqual(X.robustChartRows(largeFront(8), []).map((r) => r.label).slice(4, 6), ['Candidate 4', 'Candidate 5 (xinput.txt)']);
  assert.equal(X.robustChartRows(X.sortRows(largeFront(40), 'position', true), []).length, 40);
  assert.equal(X.chartedText(40, 40, 'by position'), 'Candidates by position, best on top');
  assert.equal(X.chartedText(500, 32768, 'by p10 of the weighted revenue'),
    'The first 500 of the 32,768 candidates by p10 of the weighted revenue, best on top; the other 32,268 are not ' +
    'drawn (more rows, or another order, show others)');
  assert.deepEqual([7, 1000, 1234567].map(X.countText), ['7', '1,000', '1,234,567']);
});

test('a thinned history says which generations its charts show', () => {
  assert.deepEqual(X.thinnedText(1, 3, 3), []);
  assert.deepEqual(X.thinnedText(undefined, 3, 3), []);
  assert.deepEqual(X.thinnedText(1000, 2000000, 2001),
    ['Every 1,000th of the 2,000,000 generations of history.csv,', 'from the first, and the last (2,001 points)']);
  assert.equal(X.thinnedText(51, 100001, 1962)[0].slice(0, 12), 'Every 51st o');
  assert.equal(X.thinnedText(2, 2001, 1001)[0].slice(0, 11), 'Every 2nd o');
});

// A discovery as rulereport embeds it: candidate 3's box keeps an upper limit
// on dimension 6 and both limits on dimension 1, and lifted one on 0.
function discovery() {
  const dimensions = Array.from({length: 12}, (_, d) => ({column: 'dim_' + d, words: 'dimension ' + d, unit: d === 1 ? 'days' : 'm3/s'}));
  return {
    records: 4, stride: 1, dimensions: dimensions,
    candidates: [{
      position: 3, chosen_step: 1,
      steps: [[4, 2, 1, 0.5, 0], [2, 2, 1, 1, 2]],
      limits: [
        {dimension: 0, low: 0.8, high: null, quasi_p: 0.4321, kept: false},
        {dimension: 6, low: null, high: 4213.71234, quasi_p: 1.2e-5, kept: true},
        {dimension: 1, low: -5, high: 12, quasi_p: 0.01, kept: true},
      ],
      axes: [6, 1], x: [4000, 4500, 3900, 5000], y: [0, 10, -3, 2], met: '0110',
    }],
  };
}

test('a discovery box is drawn and listed as the file has it', () => {
  const d = discovery();
  const c = d.candidates[0];
  // Open sides run to the drawn records' edge; a lifted limit does not bound the box.
  assert.deepEqual(X.boxRectangle(c, [6, 1], [3900, 5000], [-3, 10]), {x: 3900, x2: 4213.71234, y: -5, y2: 12});
  assert.deepEqual(X.boxRectangle(c, [0, 2], [0.5, 1.5], [1, 2]), {x: 0.5, x2: 1.5, y: 1, y2: 2});
  // Kept limits first (in the file's order), then the lifted ones.
  assert.deepEqual(X.limitRows(d, c).map((r) => [r.column, r.lower, r.upper, r.unit, r.quasi_p, r.kept]), [
    ['dim_6', 'open', '4213.71', 'm3/s', '0.0000120', 'yes'],
    ['dim_1', '-5', '12', 'days', '0.0100', 'yes'],
    ['dim_0', '0.8', 'open', 'm3/s', '0.432', 'no, lifted as likely chance'],
  ]);
  assert.deepEqual(X.discoveryPoints(c).map((p) => p.state), ['missed', 'met', 'met', 'missed']);
  assert.deepEqual(X.trajectoryPoints(c).map((p) => [p.coverage, p.density, p.chosen]), [[100, 50, false], [100, 100, true]]);
});

test('a thinned discovery says which records its scatter draws', () => {
  assert.equal(X.drawnRecordsText(40, 1, 40), 'All 40 records drawn.');
  assert.equal(X.drawnRecordsText(100000, 20, 5000),
    'Every 20th of the 100,000 records drawn, from the first (5,000 points); the limits, coverage and density are of all records.');
  assert.equal(X.drawnRecordsText(5001, 2, 2501).slice(0, 11), 'Every 2nd o');
});
