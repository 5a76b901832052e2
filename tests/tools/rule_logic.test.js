// The rule editor's page logic under node's test runner:
//   node --test tests/tools/rule_logic.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const R = require(path.join(__dirname, '../../report/rule_logic.js'));
const X = require(path.join(__dirname, '../../report/explorer_logic.js'));

// The sample description's gene table, curve by curve: three [low, high]
// level pairs and three day pairs.
const SAMPLE_CURVES = {
  1: [
    {levels: [[400, 400], [395, 400], [400, 400]], days: [[30, 60], [70, 120], [250, 360]]},
    {levels: [[400, 400], [391.8, 395], [400, 400]], days: [[1, 29], [70, 120], [250, 360]]},
    {levels: [[380, 391.8], [380, 391.8], [380, 400]], days: [[1, 120], [122, 240], [250, 360]]},
    {levels: [[350, 370], [350, 370], [350, 370]], days: [[1, 360], [1, 360], [1, 360]]},
  ],
  2: [
    {levels: [[200, 200], [195, 200], [200, 200]], days: [[30, 60], [90, 120], [250, 360]]},
    {levels: [[200, 200], [190, 194.9], [200, 200]], days: [[1, 30], [30, 90], [250, 360]]},
    {levels: [[175, 190], [175, 184.9], [175, 190]], days: [[1, 365], [1, 365], [1, 365]]},
    {levels: [[160, 175], [160, 175], [160, 175]], days: [[1, 365], [1, 365], [1, 365]]},
  ],
};

// The 48 pairs of a table given curve by curve, in gene order.
function geneTable(curves) {
  const table = [];
  for (const reservoir of [1, 2]) {
    for (const kind of ['levels', 'days']) for (const curve of curves[reservoir]) table.push(...curve[kind]);
  }
  return table;
}

const TABLE = geneTable(SAMPLE_CURVES);

// Day ranges whose ends are not whole days or whose width is not a whole
// number of days: the truncation then falls between doubles that a plain
// division does not hit.
const AWKWARD_TABLE = geneTable({
  1: SAMPLE_CURVES[1].slice(0, 3).concat([
    {levels: [[350, 350.000001], [0.1, 0.3], [350, 370]], days: [[1.3, 365.9], [1, 60.00000000000001], [1.9999999999999998, 7.5]]},
  ]),
  2: SAMPLE_CURVES[2].slice(0, 2).concat([
    {levels: [[175, 190], [175, 184.9], [175, 190]], days: [[1.5, 29.999999999999996], [30.000000000000004, 200.5], [250.25, 366]]},
    {levels: [[160, 175], [160, 175], [160, 175]], days: [[1, 1], [1.0000000000000002, 366], [1.7, 100.2]]},
  ]),
});

// Reproducible genes in [0, 1].
function seededGenes(seed, count = 48) {
  let state = seed >>> 0;
  return Array.from({length: count}, () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  });
}

function filled(value, changes = {}) {
  const genes = new Array(48).fill(value);
  for (const [i, g] of Object.entries(changes)) genes[i] = g;
  return genes;
}

// A curve's anchors as [level, day] pairs.
function anchorPairs(curve) {
  return curve.anchors.map((a) => [a.level, a.day]);
}

// Every gene but `changed` is the same double as before (-0 and 0 differ).
function assertOthersIdentical(before, after, changed, label) {
  for (let i = 0; i < 48; ++i) {
    if (!changed.includes(i)) assert.ok(Object.is(before[i], after[i]), `${label}: gene ${i} changed`);
  }
}

test('genes lay out as levels then days of curves 1-4, reservoir 1 then 2, and back', () => {
  const cases = [
    [0, {reservoir: 1, curve: 1, kind: 'level', slot: 0}],
    [11, {reservoir: 1, curve: 4, kind: 'level', slot: 2}],
    [12, {reservoir: 1, curve: 1, kind: 'day', slot: 0}],
    [21, {reservoir: 1, curve: 4, kind: 'day', slot: 0}],
    [24, {reservoir: 2, curve: 1, kind: 'level', slot: 0}],
    [31, {reservoir: 2, curve: 3, kind: 'level', slot: 1}],
    [47, {reservoir: 2, curve: 4, kind: 'day', slot: 2}],
  ];
  for (const [i, layout] of cases) assert.deepEqual(R.geneLayout(i), layout, `gene ${i}`);
  const seen = new Set();
  for (let i = 0; i < 48; ++i) {
    const l = R.geneLayout(i);
    assert.equal(R.geneIndex(l.reservoir, l.curve, l.kind, l.slot), i);
    seen.add(l.reservoir + ' ' + l.curve + ' ' + l.kind + ' ' + l.slot);
  }
  assert.equal(seen.size, 48);
  for (const bad of [-1, 48, 1.5, '3']) assert.throws(() => R.geneLayout(bad), /^Error: gene .* is not one of 0\.\.47$/);
  assert.throws(() => R.geneIndex(3, 1, 'level', 0), /reservoir 3 has no rule curves/);
  assert.throws(() => R.geneIndex(1, 5, 'level', 0), /curve 5 is not one of 1\.\.4/);
  assert.throws(() => R.geneIndex(1, 1, 'height', 0), /kind height is neither level nor day/);
  assert.throws(() => R.geneIndex(1, 1, 'day', 3), /anchor 3 is not one of 0\.\.2/);
});

test('a gene decodes with the product first, as the model does', () => {
  // (high - low) * g + low, not the blend low * (1 - g) + high * g, which
  // differs in the last bit here.
  const pair = [380, 391.8];
  assert.equal(R.decodeGene(pair, 0.003), 380.0354);
  assert.equal(380 * (1 - 0.003) + 391.8 * 0.003, 380.03540000000004);
  // Days truncate toward zero: only a gene of exactly 1 reaches the top day.
  assert.equal(R.decodeDay([1, 360], 1), 360);
  assert.equal(R.decodeDay([1, 360], R.nextDouble(1, false)), 359);
  assert.equal(R.decodeDay([1, 360], 0), 1);
});

test('anchors decode as the model decodes them: days sorted, levels in gene order', () => {
  const cases = [
    {
      name: 'all genes 0', genes: filled(0),
      expect: {
        '1 1': [[400, 30], [395, 70], [400, 250]], '1 2': [[400, 1], [391.8, 70], [400, 250]],
        '1 3': [[380, 1], [380, 122], [380, 250]], '1 4': [[350, 1], [350, 1], [350, 1]],
        '2 1': [[200, 30], [195, 90], [200, 250]], '2 2': [[200, 1], [190, 30], [200, 250]],
        '2 3': [[175, 1], [175, 1], [175, 1]], '2 4': [[160, 1], [160, 1], [160, 1]],
      },
      dayGenes: {'1 4': [21, 22, 23], '2 4': [45, 46, 47]},
    },
    {
      name: 'all genes 1', genes: filled(1),
      expect: {
        '1 1': [[400, 60], [400, 120], [400, 360]], '1 2': [[400, 29], [395, 120], [400, 360]],
        '1 3': [[391.8, 120], [391.8, 240], [400, 360]], '1 4': [[370, 360], [370, 360], [370, 360]],
        '2 1': [[200, 60], [200, 120], [200, 360]], '2 2': [[200, 30], [194.9, 90], [200, 360]],
        '2 3': [[190, 365], [184.9, 365], [190, 365]], '2 4': [[175, 365], [175, 365], [175, 365]],
      },
      dayGenes: {'1 4': [21, 22, 23]},
    },
    {
      // Reservoir 1's curve 4 with days out of order: the days sort, the
      // levels (genes 9, 10, 11) stay in gene order.
      name: 'genes 21-23 = 0.9, 0.1, 0.5', genes: filled(0, {9: 0.25, 10: 0.5, 11: 0.75, 21: 0.9, 22: 0.1, 23: 0.5}),
      expect: {'1 4': [[355, 36], [360, 180], [365, 324]], '1 3': [[380, 1], [380, 122], [380, 250]]},
      dayGenes: {'1 4': [22, 23, 21]},
    },
    {
      // Equal days after truncation keep gene order.
      name: 'equal days', genes: filled(0, {45: 0.5, 46: 0.5, 47: 0.25}),
      expect: {'2 4': [[160, 92], [160, 183], [160, 183]]},
      dayGenes: {'2 4': [47, 45, 46]},
    },
  ];
  for (const c of cases) {
    const anchors = R.decodeAnchors(c.genes, TABLE);
    assert.deepEqual(Object.keys(anchors), ['1', '2']);
    assert.equal(anchors[1].length, 4);
    for (const [key, pairs] of Object.entries(c.expect)) {
      const [reservoir, curve] = key.split(' ').map(Number);
      assert.deepEqual(anchorPairs(anchors[reservoir][curve - 1]), pairs, `${c.name}: reservoir ${reservoir} curve ${curve}`);
      const levelGenes = anchors[reservoir][curve - 1].anchors.map((a) => a.levelGene);
      assert.deepEqual(levelGenes, [0, 1, 2].map((j) => R.geneIndex(reservoir, curve, 'level', j)));
    }
    for (const [key, genes] of Object.entries(c.dayGenes)) {
      const [reservoir, curve] = key.split(' ').map(Number);
      assert.deepEqual(anchors[reservoir][curve - 1].anchors.map((a) => a.dayGene), genes, `${c.name}: day genes ${key}`);
    }
  }
  assert.throws(() => R.decodeAnchors(filled(0).slice(1), TABLE), /a rule has 48 genes, not 47/);
  assert.throws(() => R.decodeAnchors(filled(0), TABLE.slice(2)), /the gene table has 48 pairs, not 46/);
});

test('an anchor moved to any day of its gene\'s range decodes to exactly that day', () => {
  for (const [name, table] of [['sample', TABLE], ['awkward', AWKWARD_TABLE]]) {
    for (let gene = 0; gene < 48; ++gene) {
      const layout = R.geneLayout(gene);
      if (layout.kind !== 'day' || table[gene][0] === table[gene][1]) continue;
      // The gene at the top of its range, the curve's other days at the
      // bottom of theirs: here no neighbour narrows the gene's range.
      const start = filled(0.5);
      for (let slot = 0; slot < 3; ++slot) start[R.geneIndex(layout.reservoir, layout.curve, 'day', slot)] = 0;
      start[gene] = 1;
      const {reservoir, curve} = layout;
      const j = R.decodeAnchors(start, table)[reservoir][curve - 1].anchors.findIndex((a) => a.dayGene === gene);
      const first = R.decodeDay(table[gene], 0);
      const last = R.decodeDay(table[gene], 1);
      assert.deepEqual(R.anchorRange(start, table, reservoir, curve, j).day, [first, last], `${name} gene ${gene}`);
      for (let day = first; day <= last; ++day) {
        const moved = R.moveAnchor(start, table, reservoir, curve, j, {day: day});
        const g = moved[gene];
        assert.ok(g >= 0 && g <= 1, `${name} gene ${gene} day ${day}: gene ${g}`);
        assert.equal(R.decodeDay(table[gene], g), day, `${name} gene ${gene} day ${day}`);
        assert.equal(R.decodeAnchors(moved, table)[reservoir][curve - 1].anchors[j].day, day);
        // Read back from xinput.txt's text, the gene is the same double.
        assert.ok(Object.is(Number(R.geneText(g)), g));
        assertOthersIdentical(start, moved, [gene], `${name} gene ${gene} day ${day}`);
      }
    }
  }
});

test('a moved day is kept within its gene\'s range and between its neighbours', () => {
  const curve4 = filled(0, {21: 0.9, 22: 0.1, 23: 0.5});  // reservoir 1 curve 4: days 36, 180, 324
  const cases = [
    {name: 'below the range', genes: filled(0.5), at: [1, 1, 0], day: 10, expect: 30},
    {name: 'beyond the range', genes: filled(0.5), at: [1, 1, 0], day: 100, expect: 60},
    {name: 'the range\'s top', genes: filled(0.5), at: [1, 3, 2], day: 360, expect: 360},
    {name: 'before the lower neighbour', genes: curve4, at: [1, 4, 1], day: 10, expect: 36},
    {name: 'after the upper neighbour', genes: curve4, at: [1, 4, 1], day: 400, expect: 324},
    {name: 'onto the lower neighbour', genes: curve4, at: [1, 4, 2], day: 180, expect: 180},
    {name: 'first anchor before day 1', genes: curve4, at: [1, 4, 0], day: -5, expect: 1},
    {name: 'last anchor beyond the range', genes: curve4, at: [1, 4, 2], day: 366, expect: 360},
    {name: 'part of a day', genes: curve4, at: [1, 4, 1], day: 100.4, expect: 100},
    // Reservoir 2 curve 2: the ranges of anchors 0 and 1 share day 30.
    {name: 'overlapping ranges', genes: filled(0, {37: 0.5}), at: [2, 2, 0], day: 31, expect: 30},
  ];
  for (const c of cases) {
    const [reservoir, curve, j] = c.at;
    const before = R.decodeAnchors(c.genes, TABLE)[reservoir][curve - 1].anchors;
    const moved = R.moveAnchor(c.genes, TABLE, reservoir, curve, j, {day: c.day});
    const after = R.decodeAnchors(moved, TABLE)[reservoir][curve - 1].anchors;
    assert.equal(after[j].day, c.expect, c.name);
    // The other anchors and every level stay; the days stay in order.
    for (let k = 0; k < 3; ++k) {
      assert.equal(after[k].level, before[k].level, c.name);
      if (k !== j) assert.equal(after[k].day, before[k].day, c.name);
    }
    assertOthersIdentical(c.genes, moved, [before[j].dayGene], c.name);
  }
});

test('a moved level is the nearest its gene gives, the ends exactly, a constant level stays', () => {
  const genes = seededGenes(7);
  const pair = TABLE[1];  // reservoir 1 curve 1 anchor 1: 395-400 m
  const cases = [
    {name: 'the range\'s low end', at: [1, 1, 1], level: 395, expect: 395},
    {name: 'the range\'s high end', at: [1, 1, 1], level: 400, expect: 400},
    {name: 'below the range', at: [1, 1, 1], level: 380, expect: 395},
    {name: 'beyond the range', at: [1, 1, 1], level: 401.5, expect: 400},
    {name: 'a level a gene gives', at: [1, 1, 1], level: R.decodeGene(pair, 0.37), expect: R.decodeGene(pair, 0.37)},
    {name: 'the summer level as a low end', at: [1, 2, 1], level: 391.8, expect: 391.8},
    {name: 'reservoir 2 high end', at: [2, 3, 1], level: 184.9, expect: 184.9},
    {name: 'a tiny range', at: [2, 4, 0], level: 167.25, expect: 167.25},
  ];
  for (const c of cases) {
    const [reservoir, curve, j] = c.at;
    const gene = R.geneIndex(reservoir, curve, 'level', j);
    const moved = R.moveAnchor(genes, TABLE, reservoir, curve, j, {level: c.level});
    assert.equal(R.decodeAnchors(moved, TABLE)[reservoir][curve - 1].anchors[j].level, c.expect, c.name);
    assert.ok(moved[gene] >= 0 && moved[gene] <= 1, c.name);
    assertOthersIdentical(genes, moved, [gene], c.name);
  }
  // A level between two decoded levels: no neighbouring gene is nearer.
  for (const level of [397.3, 395.0000000000001, 399.99999999999994, 396.123456789]) {
    const g = R.moveAnchor(genes, TABLE, 1, 1, 1, {level: level})[1];
    const distance = (x) => Math.abs(R.decodeGene(pair, x) - level);
    assert.ok(distance(g) <= distance(R.nextDouble(g, true)) && distance(g) <= distance(R.nextDouble(g, false)), `${level}`);
    assert.ok(distance(g) <= 1e-13, `${level}: ${R.decodeGene(pair, g)}`);
  }
  // Constant levels (400 m to 400 m) keep their gene bit for bit.
  for (const [curve, j] of [[1, 0], [1, 2], [2, 0]]) {
    const gene = R.geneIndex(1, curve, 'level', j);
    const moved = R.moveAnchor(genes, TABLE, 1, curve, j, {level: 390});
    assert.ok(Object.is(moved[gene], genes[gene]), `curve ${curve} anchor ${j}`);
  }
  // A gene that already gives the level asked for stays.
  const same = R.moveAnchor(genes, TABLE, 1, 3, 0, {level: R.decodeGene(TABLE[6], genes[6])});
  assert.ok(Object.is(same[6], genes[6]));
});

test('random moves keep the curve\'s order and change the anchor\'s two genes only', () => {
  let seed = 11;
  for (let round = 0; round < 400; ++round) {
    const genes = seededGenes(seed++);
    const [r, c, j, t] = seededGenes(seed++, 4);
    const reservoir = r < 0.5 ? 1 : 2;
    const curve = 1 + Math.floor(c * 4);
    const slot = Math.floor(j * 3);
    const to = {level: 150 + t * 260, day: Math.floor(t * 400) - 10};
    const snapshot = genes.slice();
    const before = R.decodeAnchors(genes, TABLE)[reservoir][curve - 1].anchors;
    const range = R.anchorRange(genes, TABLE, reservoir, curve, slot);
    const moved = R.moveAnchor(genes, TABLE, reservoir, curve, slot, to);
    const label = `round ${round}: reservoir ${reservoir} curve ${curve} anchor ${slot}`;
    assert.deepEqual(genes, snapshot, label + ': the input changed');
    const after = R.decodeAnchors(moved, TABLE)[reservoir][curve - 1].anchors;
    assert.equal(after[slot].day, Math.min(range.day[1], Math.max(range.day[0], to.day)), label);
    for (let k = 0; k < 3; ++k) if (k !== slot) assert.deepEqual(anchorPairs({anchors: [after[k]]}), anchorPairs({anchors: [before[k]]}), label);
    for (let k = 1; k < 3; ++k) assert.ok(after[k - 1].day <= after[k].day, label + ': days out of order');
    assertOthersIdentical(genes, moved, [before[slot].levelGene, before[slot].dayGene], label);
    assert.ok(moved.every((g) => g >= 0 && g <= 1), label);
  }
  assert.throws(() => R.moveAnchor(filled(0), TABLE, 1, 1, 0, {level: NaN}), /level NaN is not a number/);
  assert.throws(() => R.moveAnchor(filled(0), TABLE, 1, 1, 3, {day: 40}), /anchor 3 is not one of 0\.\.2/);
});

test('xinput.txt holds one gene a line in a form that reads back as the same double', () => {
  const tricky = [0, 1, 0.1, 1e-7, 5e-324, 1 - 2 ** -53, 2 ** -1074 * 3, 0.30000000000000004, 1 / 3, -0];
  const genes = seededGenes(3).map((g, i) => (i < tricky.length ? tricky[i] : g));
  const text = R.xinputText(genes);
  assert.ok(text.endsWith('\n') && !text.endsWith('\n\n'));
  const lines = text.slice(0, -1).split('\n');
  assert.equal(lines.length, 48);
  lines.forEach((line, i) => {
    assert.ok(Object.is(Number(line), genes[i]), `gene ${i}: ${line}`);
    // A decimal form strtod reads whole in the C locale.
    assert.match(line, /^-?\d+(\.\d+)?(e[-+]?\d+)?$/, `gene ${i}`);
  });
  assert.deepEqual(lines.slice(0, 4), ['0', '1', '0.1', '1e-7']);
  assert.equal(lines[9], '-0');
  // The same file as the explorer writes from the candidate's gene text.
  const plain = seededGenes(5);
  assert.equal(R.xinputText(plain), X.xinputText(plain.map(String).join(' ')));
  assert.throws(() => R.xinputText(plain.slice(3)), /a rule has 48 genes, not 45/);
});

test('edits undo one by one; a move that changes nothing is no edit', () => {
  const a = seededGenes(1);
  const b = R.moveAnchor(a, TABLE, 1, 4, 0, {day: 200, level: 360});
  const c = R.moveAnchor(b, TABLE, 2, 3, 2, {level: 180});
  let history = R.newHistory(a);
  assert.equal(R.canUndo(history), false);
  assert.equal(R.undo(history), history);
  history = R.pushEdit(R.pushEdit(history, b), c);
  assert.equal(R.pushEdit(history, c.slice()), history);
  assert.deepEqual(history.present, c);
  history = R.undo(history);
  assert.deepEqual(history.present, b);
  history = R.undo(history);
  assert.deepEqual(history.present, a);
  assert.equal(R.canUndo(history), false);
  // States are copies: changing a rule afterwards does not change its history.
  const kept = R.pushEdit(R.newHistory(a), b);
  b[0] = 0.5;
  assert.notEqual(kept.present[0], 0.5);
  // -0 and 0 are different genes, so different rules to save.
  assert.notEqual(R.pushEdit(R.newHistory(filled(0)), filled(0, {5: -0})).past.length, 0);
});

test('an edited rule\'s differences are its values less its origin\'s', () => {
  assert.deepEqual(R.valueDifferences([150.5, 95.25, 3.5], [149, 96, 3.5]), [1.5, -0.75, 0]);
});
