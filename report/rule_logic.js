// The pure part of the rule editor: the genes of a rule decoded to the anchor
// points of its eight rule curves exactly as the model decodes them, and an
// anchor moved on the page turned back into genes. No DOM here: the page
// inlines this file before its drawing script, and node's test runner loads
// it as a module.
//
// A gene table is the page's report.model.genes: 48 pairs [low, high], gene i
// decoding to (high - low) * g + low. Genes 0-11 are the levels of reservoir
// 1's curves 1-4 (three anchors per curve), 12-23 their days, 24-47 the same
// for reservoir 2.
var RuleLogic = (function () {
  'use strict';

  const GENE_COUNT = 48;
  const RESERVOIR_GENES = 24;
  const DAY_OFFSET = 12;
  const CURVES = 4;
  const ANCHORS = 3;
  // The most single steps to the next double a day gene takes from its first
  // guess; the guess is within a few steps of the day it asks for.
  const MAX_DAY_STEPS = 4096;

  // ------------------------------------------------ the layout of the genes

  // Where gene i sits: its reservoir (1, 2), curve (1..4), whether it is an
  // anchor's level or day, and the anchor's slot (0..2) in gene order.
  function geneLayout(i) {
    if (!Number.isInteger(i) || i < 0 || i >= GENE_COUNT) throw new Error('gene ' + i + ' is not one of 0..47');
    const inReservoir = i % RESERVOIR_GENES;
    const inKind = inReservoir % DAY_OFFSET;
    return {
      reservoir: i < RESERVOIR_GENES ? 1 : 2,
      curve: Math.floor(inKind / ANCHORS) + 1,
      kind: inReservoir < DAY_OFFSET ? 'level' : 'day',
      slot: inKind % ANCHORS,
    };
  }

  // The gene of a reservoir's curve's anchor level or day in gene order.
  function geneIndex(reservoir, curve, kind, slot) {
    checkCurve(reservoir, curve);
    if (kind !== 'level' && kind !== 'day') throw new Error('kind ' + kind + ' is neither level nor day');
    checkSlot(slot);
    return RESERVOIR_GENES * (reservoir - 1) + (kind === 'day' ? DAY_OFFSET : 0) + ANCHORS * (curve - 1) + slot;
  }

  function checkCurve(reservoir, curve) {
    if (reservoir !== 1 && reservoir !== 2) throw new Error('reservoir ' + reservoir + ' has no rule curves (1 or 2)');
    if (!Number.isInteger(curve) || curve < 1 || curve > CURVES) throw new Error('curve ' + curve + ' is not one of 1..4');
  }

  function checkSlot(slot) {
    if (!Number.isInteger(slot) || slot < 0 || slot >= ANCHORS) throw new Error('anchor ' + slot + ' is not one of 0..2');
  }

  function checkRule(genes, table) {
    if (!genes || genes.length !== GENE_COUNT) throw new Error('a rule has 48 genes, not ' + (genes ? genes.length : 0));
    if (!table || table.length !== GENE_COUNT) throw new Error('the gene table has 48 pairs, not ' + (table ? table.length : 0));
  }

  // ------------------------------------------------ decoding as the model does

  // Gene g of range [low, high]: the product first, then the sum, in doubles.
  function decodeGene(pair, g) {
    return (pair[1] - pair[0]) * g + pair[0];
  }

  // A day gene's day: the decoded value truncated toward zero.
  function decodeDay(pair, g) {
    return Math.trunc(decodeGene(pair, g));
  }

  // One curve's anchors: levels in gene order, days truncated and sorted
  // ascending (duplicates stay), anchor j taking level gene j and the j-th
  // smallest day. `dayGene` is the gene that gives anchor j its day, equal
  // days taken in gene order.
  function decodeCurve(genes, table, reservoir, curve) {
    const dayGenes = [0, 1, 2].map((slot) => geneIndex(reservoir, curve, 'day', slot));
    const days = dayGenes.map((i) => ({gene: i, day: decodeDay(table[i], genes[i])}));
    // Array.prototype.sort is stable: equal days keep gene order.
    days.sort((a, b) => a.day - b.day);
    const anchors = days.map((d, j) => {
      const levelGene = geneIndex(reservoir, curve, 'level', j);
      return {level: decodeGene(table[levelGene], genes[levelGene]), day: d.day, levelGene: levelGene, dayGene: d.gene};
    });
    return {anchors: anchors};
  }

  // The anchors of all eight curves: {1: [curve 1..4], 2: [curve 1..4]}.
  function decodeAnchors(genes, table) {
    checkRule(genes, table);
    const result = {};
    for (const reservoir of [1, 2]) {
      result[reservoir] = [];
      for (let curve = 1; curve <= CURVES; ++curve) result[reservoir].push(decodeCurve(genes, table, reservoir, curve));
    }
    return result;
  }

  // ------------------------------------------------ moving an anchor

  // The next double after x toward +Infinity (up) or -Infinity.
  function nextDouble(x, up) {
    if (x === 0) return up ? Number.MIN_VALUE : -Number.MIN_VALUE;
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, x);
    const bits = view.getBigUint64(0);
    view.setBigUint64(0, (x > 0) === up ? bits + 1n : bits - 1n);
    return view.getFloat64(0);
  }

  // Where anchor j of a curve may go: its level gene's range, and the days
  // of its day gene's range that lie between the days of its neighbours on
  // the curve, so that the days keep their order as the model sorts them.
  function anchorRange(genes, table, reservoir, curve, j) {
    checkRule(genes, table);
    checkSlot(j);
    const anchors = decodeCurve(genes, table, reservoir, curve).anchors;
    const anchor = anchors[j];
    const levelPair = table[anchor.levelGene];
    const dayPair = table[anchor.dayGene];
    const lowest = j > 0 ? anchors[j - 1].day : -Infinity;
    const highest = j < ANCHORS - 1 ? anchors[j + 1].day : Infinity;
    return {
      level: [decodeGene(levelPair, 0), decodeGene(levelPair, 1)],
      day: [Math.max(decodeDay(dayPair, 0), lowest), Math.min(decodeDay(dayPair, 1), highest)],
    };
  }

  // The gene in [0, 1] whose level is nearest `level`: the current gene when
  // it already gives that level or the range is a single level; else the
  // smallest gene reaching the level (found by halving [0, 1], since the
  // decoded level never falls as the gene grows) or the one just below it,
  // whichever is nearer.
  function levelGeneFor(pair, current, level) {
    if (pair[0] === pair[1] || decodeGene(pair, current) === level) return current;
    if (decodeGene(pair, 0) >= level) return 0;
    if (decodeGene(pair, 1) <= level) return 1;
    let below = 0;
    let reaching = 1;
    for (;;) {
      const middle = below + (reaching - below) / 2;
      if (middle <= below || middle >= reaching) break;
      if (decodeGene(pair, middle) >= level) reaching = middle;
      else below = middle;
    }
    return decodeGene(pair, reaching) - level <= level - decodeGene(pair, below) ? reaching : below;
  }

  // The gene in [0, 1] that gives `day` (a day of the gene's range): the
  // current gene when it already does; else the gene of the middle of that
  // day, stepped to the next double until the truncated value is the day.
  function dayGeneFor(pair, current, day) {
    if (pair[0] === pair[1] || decodeDay(pair, current) === day) return current;
    let g = Math.min(1, Math.max(0, (day + 0.5 - pair[0]) / (pair[1] - pair[0])));
    for (let step = 0; step < MAX_DAY_STEPS && decodeDay(pair, g) !== day; ++step) {
      const up = decodeDay(pair, g) < day;
      if (up ? g >= 1 : g <= 0) break;
      g = nextDouble(g, up);
    }
    if (decodeDay(pair, g) !== day) throw new Error('no gene of day range [' + pair[0] + ', ' + pair[1] + '] gives day ' + day);
    return g;
  }

  // A new rule (the genes are not changed) in which anchor j of the curve has
  // the level nearest `to.level` within its gene's range and the day `to.day`
  // (rounded to a whole day) kept within its day gene's range and between
  // its neighbours' days. Either may be left out to keep it. Only the
  // anchor's level gene and day gene change.
  function moveAnchor(genes, table, reservoir, curve, j, to) {
    const range = anchorRange(genes, table, reservoir, curve, j);
    const anchor = decodeCurve(genes, table, reservoir, curve).anchors[j];
    const moved = Array.from(genes);
    if (to.level !== undefined && to.level !== null) {
      if (!Number.isFinite(to.level)) throw new Error('level ' + to.level + ' is not a number');
      moved[anchor.levelGene] = levelGeneFor(table[anchor.levelGene], genes[anchor.levelGene], to.level);
    }
    if (to.day !== undefined && to.day !== null) {
      if (!Number.isFinite(to.day)) throw new Error('day ' + to.day + ' is not a number');
      const day = Math.min(range.day[1], Math.max(range.day[0], Math.round(to.day)));
      moved[anchor.dayGene] = dayGeneFor(table[anchor.dayGene], genes[anchor.dayGene], day);
    }
    return moved;
  }

  // ------------------------------------------------ saving and undoing

  // A gene as text that reads back as the same double: the shortest form
  // (String does that; its exponent forms such as 1e-7 are what strtod
  // reads), the sign of a negative zero kept.
  function geneText(x) {
    return Object.is(x, -0) ? '-0' : String(x);
  }

  // The text of xinput.txt for a rule: one gene per line, ending with a line
  // feed (as ExplorerLogic.xinputText writes a candidate's gene text).
  function xinputText(genes) {
    if (!genes || genes.length !== GENE_COUNT) throw new Error('a rule has 48 genes, not ' + (genes ? genes.length : 0));
    return Array.from(genes, geneText).join('\n') + '\n';
  }

  // The edits of one rule: the rule now and the rules before it, latest last.
  function newHistory(genes) {
    return {past: [], present: Array.from(genes)};
  }

  function sameGenes(a, b) {
    return a.length === b.length && a.every((g, i) => Object.is(g, b[i]));
  }

  // The history with `genes` as the rule now; a rule the same as the present
  // one (a click that moved nothing) is no edit.
  function pushEdit(history, genes) {
    if (sameGenes(history.present, genes)) return history;
    return {past: history.past.concat([history.present]), present: Array.from(genes)};
  }

  function canUndo(history) {
    return history.past.length > 0;
  }

  // The history one edit back; with nothing to undo, the same history.
  function undo(history) {
    if (!canUndo(history)) return history;
    return {past: history.past.slice(0, -1), present: history.past[history.past.length - 1]};
  }

  // The three values of an edited rule less those of the rule it came from
  // (weighted revenue, guarantee rate, spill rate).
  function valueDifferences(edited, origin) {
    return [0, 1, 2].map((k) => edited[k] - origin[k]);
  }

  return {
    GENE_COUNT, geneLayout, geneIndex, decodeGene, decodeDay, decodeAnchors, anchorRange, nextDouble,
    moveAnchor, geneText, xinputText, newHistory, pushEdit, canUndo, undo, valueDifferences,
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = RuleLogic;
