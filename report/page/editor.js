// The rule editor ("Reshape a rule"): a candidate's eight rule curves with
// their 24 anchor points as handles that the mouse, a pen or a finger drags.
// While a point moves, the page's model evaluates the edited rule once per
// animation frame: its three weighted values, its unweighted rates per
// scenario and the differences to the candidate it came from follow, and so
// do the daily charts. Edited rules are kept side by side, drawn on the front
// plots, undone one move at a time and saved as xinput.txt with their exact
// genes. The curves are plain SVG, so that a handle follows the pointer
// exactly; the look follows the Vega-Lite charts of the page.

const R = RuleLogic;
// The edited rule's curves, the candidate's it came from, and the marks of
// edited rules on the front plots.
const EDIT_LINE = '#1d2630';
const ORIGIN_LINE = '#8a96a3';
const EDIT_MARK = '#111111';
const HANDLE_STROKE = '#1d2630';
const FIXED_LINE = '#b03a2e';
// The drawing box of one reservoir's chart, in the SVG's own units.
const BOX = {width: 560, height: 340, left: 56, right: 12, top: 46, bottom: 40};
const DAY_LAST = 366;

const editor = {
  // The gene table of report.model: 48 pairs [low, high].
  table: null,
  // Each edited rule: {id, origin: {index, position, genes, details}, history,
  // details, simulation, micros, inDaily, dailyBehind}. The rule shown is `history.present`,
  // or `draft` while a point is dragged.
  edits: [],
  active: -1,
  svgNamespace: null,
  // The point being dragged: {reservoir, curve, anchor, pointerId, start}.
  drag: null,
  // Genes waiting for the next animation frame, and that frame's request.
  pending: null,
  frame: 0,
  evaluations: 0,
  nextId: 1,
  // Whether the daily charts catch up with an edited rule when they come
  // into sight (see followInDailyWhenSeen).
  watching: false,
  // The SVG parts that follow the rule, per reservoir, and the edit they draw.
  charts: {},
  chartsOf: null,
};

// ---------------------------------------------------------------- the rules

function activeEdit() {
  return editor.active >= 0 ? editor.edits[editor.active] : null;
}

function shownGenes(edit) {
  return edit.draft || edit.history.present;
}

function candidateGenes(index) {
  return report.candidates.genes[index].trim().split(/\s+/).map(Number);
}

function candidatePosition(index) {
  return report.candidates.position[index];
}

// Whether the rule differs from the candidate it came from in any gene.
function isChanged(edit) {
  const genes = shownGenes(edit);
  return genes.some((g, i) => !Object.is(g, edit.origin.genes[i]));
}

function editName(edit) {
  return 'Edited rule ' + edit.id;
}

// The rule as the daily operation takes it.
function operationRule(edit) {
  return {key: 'edit-' + edit.id, label: editName(edit) + ' (from candidate ' + edit.origin.position + ')', genes: shownGenes(edit)};
}

// Evaluates the rule shown by `edit` with the page's model: its values and
// rates, then its curves.
function evaluateEdit(edit) {
  const genes = shownGenes(edit);
  edit.details = MODEL.details(genes);
  edit.micros = MODEL.micros();
  edit.curves = MODEL.curves(genes);
  edit.curvesMicros = MODEL.micros();
  editor.evaluations += 1;
}

// A new edit of candidate `index`. An edit that holds no move is replaced
// rather than kept; `keep` keeps it all the same ("New edit").
function startEdit(index, keep) {
  const genes = candidateGenes(index);
  const origin = {index: index, position: candidatePosition(index), genes: genes, details: MODEL.details(genes),
    curves: MODEL.curves(genes)};
  const current = activeEdit();
  const replace = current && !keep && !R.canUndo(current.history) && !isChanged(current) && !current.inDaily;
  const edit = {id: replace ? current.id : editor.nextId, origin: origin, history: R.newHistory(genes), draft: null, inDaily: false};
  if (!replace) editor.nextId += 1;
  evaluateEdit(edit);
  if (replace) {
    editor.edits[editor.active] = edit;
  } else {
    editor.edits.push(edit);
    editor.active = editor.edits.length - 1;
  }
  showEditor();
}

function continueEdit(position) {
  editor.active = position;
  const edit = activeEdit();
  if (isChanged(edit)) followInDailyWhenSeen(edit);
  showEditor();
}

// The daily operation shows the edited rule once it has been moved, and
// follows it from then on.
function showInDaily(edit) {
  if (typeof showRuleOperation !== 'function') return;
  edit.inDaily = true;
  showRuleOperation(operationRule(edit));
}

function followInDaily(edit) {
  edit.dailyBehind = false;
  if (!edit.inDaily) return showInDaily(edit);
  if (typeof refreshRuleOperation === 'function') refreshRuleOperation(operationRule(edit));
}

// Drawing the daily and rule-curve charts of a rule holds the page for about
// a second, so while both sections are out of sight the edited rule they
// show waits until one of them scrolls into view (watchDaily); its genes in
// the daily chooser, when another rule is shown there, follow at once.
function followInDailyWhenSeen(edit) {
  const chooser = document.getElementById('daily-rule');
  const shownThere = !chooser || chooser.value === operationRule(edit).key || !edit.inDaily;
  if (!editor.watching || !shownThere || onScreen('daily') || onScreen('rule-curves')) followInDaily(edit);
  else edit.dailyBehind = true;
}

function watchDaily() {
  if (typeof IntersectionObserver !== 'function') return;
  const observer = new IntersectionObserver((entries) => {
    if (editor.drag || !entries.some((entry) => entry.isIntersecting)) return;
    for (const edit of editor.edits.filter((e) => e.dailyBehind)) {
      if (edit === activeEdit() || edit.inDaily) followInDaily(edit);
    }
  });
  for (const id of ['daily', 'rule-curves']) {
    const element = document.getElementById(id);
    if (element) observer.observe(element);
  }
  editor.watching = true;
}

// ---------------------------------------------------------------- dragging

// The genes with the dragged anchor where the pointer has taken it (the
// pointer's day and level less where it took hold of the handle), from the
// genes the drag started with; a fixed level moves in day only.
function draggedGenes(drag, point) {
  const to = {day: point.day + drag.offset.day};
  if (!drag.fixedLevel) to.level = point.level + drag.offset.level;
  return R.moveAnchor(drag.start, editor.table, drag.reservoir, drag.curve, drag.anchor, to);
}

// One evaluation per animation frame: the latest genes asked for win.
function requestEvaluation(genes) {
  editor.pending = genes;
  if (editor.frame) return;
  editor.frame = requestAnimationFrame(() => {
    editor.frame = 0;
    const edit = activeEdit();
    const pending = editor.pending;
    editor.pending = null;
    if (!edit || !pending) return;
    const start = performance.now();
    edit.draft = pending;
    evaluateEdit(edit);
    followRule(edit, true);
    edit.frameMillis = performance.now() - start;
    // Charts out of sight wait (see followInDailyWhenSeen): redrawing them
    // would hold up the pointer's next move.
    followInDailyWhenSeen(edit);
  });
}

// Whether any of the page element `id` is on the screen.
function onScreen(id) {
  const element = document.getElementById(id);
  if (!element) return false;
  const box = element.getBoundingClientRect();
  return box.bottom > 0 && box.top < window.innerHeight;
}

function beginDrag(event, reservoir, curve, anchor, fixedLevel) {
  const edit = activeEdit();
  if (!edit || editor.drag || event.button > 0) return;
  event.preventDefault();
  event.currentTarget.setPointerCapture(event.pointerId);
  const start = edit.history.present;
  const now = R.decodeAnchors(start, editor.table)[reservoir][curve - 1].anchors[anchor];
  const point = pointerPoint(reservoir, event);
  const offset = {day: now.day - point.day, level: now.level - point.level};
  editor.drag = {reservoir, curve, anchor, fixedLevel, pointerId: event.pointerId, start, offset, moved: false};
  event.currentTarget.classList.add('dragging');
}

function moveDrag(event) {
  const drag = editor.drag;
  if (!drag || drag.pointerId !== event.pointerId) return;
  drag.moved = true;
  requestEvaluation(draggedGenes(drag, pointerPoint(drag.reservoir, event)));
}

// The end of a drag is one move: the rule it leaves (the last position the
// pointer reached) joins the edit's history.
function endDrag(event) {
  const drag = editor.drag;
  if (!drag || drag.pointerId !== event.pointerId) return;
  event.currentTarget.classList.remove('dragging');
  editor.drag = null;
  const edit = activeEdit();
  if (editor.frame) {
    cancelAnimationFrame(editor.frame);
    editor.frame = 0;
  }
  const last = event.type === 'pointercancel' || !drag.moved ? null : draggedGenes(drag, pointerPoint(drag.reservoir, event));
  editor.pending = null;
  const genes = last || edit.draft || edit.history.present;
  edit.draft = null;
  edit.history = R.pushEdit(edit.history, genes);
  evaluateEdit(edit);
  showEditor();
  if (isChanged(edit) || edit.inDaily) followInDailyWhenSeen(edit);
}

// Arrow keys move a focused handle: a day sideways, a centimetre (a
// decimetre with Shift) up or down; each press is one move.
function keyMove(event, reservoir, curve, anchor, fixedLevel) {
  const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1]};
  const step = steps[event.key];
  const edit = activeEdit();
  if (!step || !edit || editor.drag) return;
  event.preventDefault();
  const now = R.decodeAnchors(edit.history.present, editor.table)[reservoir][curve - 1].anchors[anchor];
  const to = {day: now.day + step[0]};
  if (!fixedLevel && step[1]) to.level = now.level + step[1] * (event.shiftKey ? 0.1 : 0.01);
  edit.history = R.pushEdit(edit.history, R.moveAnchor(edit.history.present, editor.table, reservoir, curve, anchor, to));
  evaluateEdit(edit);
  showEditor();
  followInDailyWhenSeen(edit);
}

function undoMove() {
  const edit = activeEdit();
  if (!edit || editor.drag || !R.canUndo(edit.history)) return;
  edit.history = R.undo(edit.history);
  evaluateEdit(edit);
  showEditor();
  followInDailyWhenSeen(edit);
}

// Ctrl+Z (Cmd+Z) undoes one move while the editor is on the screen and the
// key is not meant for a form field.
function undoKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey || event.key.toLowerCase() !== 'z') return;
  if (/^(INPUT|TEXTAREA)$/.test(event.target.tagName || '') || event.target.isContentEditable) return;
  const box = document.getElementById('editor').getBoundingClientRect();
  if (box.bottom < 0 || box.top > window.innerHeight) return;
  event.preventDefault();
  undoMove();
}

// xinput.txt of the rule shown, its exact genes, made in the page: the
// file's text travels in the link itself, as the explorer saves a candidate.
function saveEdit() {
  const edit = activeEdit();
  if (!edit) return;
  const link = document.createElement('a');
  link.href = 'data:text/plain;charset=utf-8,' + encodeURIComponent(R.xinputText(shownGenes(edit)));
  link.download = 'xinput.txt';
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// ---------------------------------------------------------------- the charts

// The SVG namespace as the HTML parser gives it to an <svg> element, so
// that the page's text names no address.
function svgNamespace() {
  if (!editor.svgNamespace) {
    const probe = document.createElement('div');
    probe.innerHTML = '<svg></svg>';
    editor.svgNamespace = probe.firstChild.namespaceURI;
  }
  return editor.svgNamespace;
}

function svgElement(name, attributes, parent) {
  const element = document.createElementNS(svgNamespace(), name);
  for (const [key, value] of Object.entries(attributes || {})) element.setAttribute(key, String(value));
  if (parent) parent.appendChild(element);
  return element;
}

function svgText(text, attributes, parent) {
  const element = svgElement('text', attributes, parent);
  element.textContent = text;
  return element;
}

// The level range a reservoir's chart spans: every level its genes can take
// and its fixed levels, with a margin, so that the chart does not rescale
// while a point moves.
function editorDomain(r) {
  let low = Math.min(...C.fixed_levels[r - 1]);
  let high = Math.max(...C.fixed_levels[r - 1]);
  editor.table.forEach((pair, i) => {
    const layout = R.geneLayout(i);
    if (layout.reservoir !== r || layout.kind !== 'level') return;
    low = Math.min(low, pair[0], pair[1]);
    high = Math.max(high, pair[0], pair[1]);
  });
  const span = high - low;
  return [low - 0.06 * span, high + 0.06 * span];
}

function chartScales(r) {
  const [low, high] = editorDomain(r);
  const plotWidth = BOX.width - BOX.left - BOX.right;
  const plotHeight = BOX.height - BOX.top - BOX.bottom;
  return {
    low, high,
    x: (day) => BOX.left + ((day - 1) / (DAY_LAST - 1)) * plotWidth,
    y: (level) => BOX.top + ((high - level) / (high - low)) * plotHeight,
    day: (x) => 1 + ((x - BOX.left) / plotWidth) * (DAY_LAST - 1),
    level: (y) => high - ((y - BOX.top) / plotHeight) * (high - low),
  };
}

// The pointer's day and level on reservoir r's chart.
function pointerPoint(r, event) {
  const chart = editor.charts[r];
  const at = chart.svg.createSVGPoint();
  at.x = event.clientX;
  at.y = event.clientY;
  const p = at.matrixTransform(chart.svg.getScreenCTM().inverse());
  return {day: chart.scales.day(p.x), level: chart.scales.level(p.y)};
}

// Round level ticks, about six over the range.
function levelTicks(low, high) {
  const rough = (high - low) / 6;
  const power = Math.pow(10, Math.floor(Math.log10(rough)));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
  const ticks = [];
  for (let t = Math.ceil(low / step) * step; t <= high; t += step) ticks.push(Number(t.toFixed(6)));
  return ticks;
}

function drawAxes(svg, scales) {
  const grid = svgElement('g', {class: 'editor-grid'}, svg);
  const bottom = BOX.height - BOX.bottom;
  const right = BOX.width - BOX.right;
  MONTH_STARTS.forEach((day, m) => {
    const x = scales.x(day);
    svgElement('line', {x1: x, x2: x, y1: BOX.top, y2: bottom}, grid);
    svgText(MONTHS[m], {x: x, y: bottom + 15, class: 'editor-tick', 'text-anchor': 'middle'}, svg);
  });
  for (const level of levelTicks(scales.low, scales.high)) {
    const y = scales.y(level);
    svgElement('line', {x1: BOX.left, x2: right, y1: y, y2: y}, grid);
    svgText(String(level), {x: BOX.left - 6, y: y + 4, class: 'editor-tick', 'text-anchor': 'end'}, svg);
  }
  svgElement('rect', {x: BOX.left, y: BOX.top, width: right - BOX.left, height: bottom - BOX.top, class: 'editor-frame'}, svg);
  svgText('Day of the year', {x: (BOX.left + right) / 2, y: BOX.height - 6, class: 'editor-axis-title', 'text-anchor': 'middle'}, svg);
  svgText('Water level (m)', {x: 0, y: 0, class: 'editor-axis-title', 'text-anchor': 'middle',
    transform: 'translate(14 ' + (BOX.top + bottom) / 2 + ') rotate(-90)'}, svg);
}

function drawFixedLevels(svg, r, scales) {
  const labels = X.fixedLevelLabels(C.fixed_levels[r - 1], C.bounds[r - 1]);
  C.fixed_levels[r - 1].forEach((level, i) => {
    const y = scales.y(level);
    svgElement('line', {x1: BOX.left, x2: BOX.width - BOX.right, y1: y, y2: y, class: 'editor-fixed', stroke: FIXED_LINE}, svg);
    svgText(labels[i], {x: BOX.width - BOX.right - 4, y: y - 4, class: 'editor-fixed-label', fill: FIXED_LINE, 'text-anchor': 'end'}, svg);
  });
}

function curvePath(curve, scales) {
  let d = '';
  for (let day = 1; day <= DAY_LAST; ++day) d += (day === 1 ? 'M' : 'L') + scales.x(day).toFixed(2) + ',' + scales.y(curve[day]).toFixed(2);
  return d;
}

// The area between two edges (curves, or the chart's top or bottom).
function zonePath(upper, lower, scales) {
  let d = '';
  for (let day = 1; day <= DAY_LAST; ++day) d += (day === 1 ? 'M' : 'L') + scales.x(day).toFixed(2) + ',' + scales.y(upper(day)).toFixed(2);
  for (let day = DAY_LAST; day >= 1; --day) d += 'L' + scales.x(day).toFixed(2) + ',' + scales.y(lower(day)).toFixed(2);
  return d + 'Z';
}

function dashOf(c) {
  const dash = CURVE_DASHES.range[c];
  return dash[1] === 0 ? 'none' : dash.join(' ');
}

// A handle for anchor `j` of curve `c`: a circle, or a flat box where the
// level is fixed and the point moves in day only; the curve's number inside.
function drawHandle(layer, r, c, j, fixedLevel) {
  const handle = svgElement('g', {
    class: 'editor-handle' + (fixedLevel ? ' fixed-level' : ''), tabindex: 0, role: 'slider',
    'data-reservoir': r, 'data-curve': c, 'data-anchor': j,
  }, layer);
  if (fixedLevel) svgElement('rect', {x: -9, y: -6, width: 18, height: 12, rx: 3}, handle);
  else svgElement('circle', {r: 8}, handle);
  svgText(String(c), {y: 3.5, 'text-anchor': 'middle', class: 'editor-handle-label'}, handle);
  svgElement('title', {}, handle);
  handle.addEventListener('pointerdown', (event) => beginDrag(event, r, c, j, fixedLevel));
  handle.addEventListener('pointermove', moveDrag);
  handle.addEventListener('pointerup', endDrag);
  handle.addEventListener('pointercancel', endDrag);
  handle.addEventListener('keydown', (event) => keyMove(event, r, c, j, fixedLevel));
  return handle;
}

// Reservoir r's chart for the active edit: the axes, the candidate's curves
// in grey, and the parts that follow the edited rule (zones, curves,
// handles), kept in editor.charts[r].
function drawEditorChart(r, edit) {
  const box = document.getElementById('editor-chart-' + r);
  const svg = svgElement('svg', {viewBox: '0 0 ' + BOX.width + ' ' + BOX.height, class: 'editor-svg', id: 'editor-svg-' + r,
    role: 'img', 'aria-label': 'Reservoir ' + r + ': rule curves of ' + editName(edit)});
  box.replaceChildren(svg);
  const scales = chartScales(r);
  svgText('Reservoir ' + r + ': rule curves of ' + editName(edit), {x: 0, y: 16, class: 'editor-title'}, svg);
  svgText('Drag a point; grey: candidate ' + edit.origin.position + ', where the edit started', {x: 0, y: 33, class: 'editor-subtitle'}, svg);
  const zones = svgElement('g', {class: 'editor-zones'}, svg);
  const zonePaths = ZONE_COLOURS.map((colour) => svgElement('path', {fill: colour, opacity: 0.35}, zones));
  drawAxes(svg, scales);
  const origin = edit.origin.curves['res' + r];
  const originLayer = svgElement('g', {class: 'editor-origin'}, svg);
  origin.forEach((curve, c) => svgElement('path', {d: curvePath(curve, scales), stroke: ORIGIN_LINE, 'stroke-dasharray': dashOf(c)}, originLayer));
  drawFixedLevels(svg, r, scales);
  const lines = svgElement('g', {class: 'editor-curves'}, svg);
  const curvePaths = [0, 1, 2, 3].map((c) => svgElement('path', {stroke: EDIT_LINE, 'stroke-dasharray': dashOf(c)}, lines));
  const handles = svgElement('g', {class: 'editor-handles'}, svg);
  const handleList = [];
  for (let c = 1; c <= 4; ++c) {
    for (let j = 0; j < 3; ++j) {
      const levelGene = R.decodeAnchors(edit.history.present, editor.table)[r][c - 1].anchors[j].levelGene;
      const pair = editor.table[levelGene];
      handleList.push({c, j, element: drawHandle(handles, r, c, j, pair[0] === pair[1])});
    }
  }
  editor.charts[r] = {svg, scales, zonePaths, curvePaths, handles: handleList};
}

// Moves the parts of the charts that follow the rule to the rule shown.
function followCharts(edit) {
  const anchors = R.decodeAnchors(shownGenes(edit), editor.table);
  for (const r of [1, 2]) {
    const chart = editor.charts[r];
    if (!chart) continue;
    const curves = edit.curves['res' + r];
    const s = chart.scales;
    const edge = (name) => (name === 'top' ? () => s.high : name === 'bottom' ? () => s.low : (day) => curves[Number(name.slice(1)) - 1][day]);
    ZONE_EDGES.forEach(([lower, upper], i) => chart.zonePaths[i].setAttribute('d', zonePath(edge(upper), edge(lower), s)));
    curves.forEach((curve, c) => chart.curvePaths[c].setAttribute('d', curvePath(curve, s)));
    for (const {c, j, element} of chart.handles) {
      const anchor = anchors[r][c - 1].anchors[j];
      const range = R.anchorRange(shownGenes(edit), editor.table, r, c, j);
      element.setAttribute('transform', 'translate(' + s.x(anchor.day).toFixed(2) + ' ' + s.y(anchor.level).toFixed(2) + ')');
      element.dataset.day = String(anchor.day);
      element.dataset.level = String(anchor.level);
      element.setAttribute('aria-valuetext', 'day ' + anchor.day + ', ' + anchor.level.toFixed(3) + ' m');
      element.querySelector('title').textContent = 'Curve ' + c + ', point ' + (j + 1) + ': day ' + anchor.day + ', ' +
        anchor.level.toFixed(3) + ' m. It may go from day ' + range.day[0] + ' to ' + range.day[1] +
        (range.level[0] === range.level[1] ? '; its level is fixed.' : ', between ' + number(range.level[0]) + ' and ' + number(range.level[1]) + ' m.');
    }
  }
}

// ---------------------------------------------------------------- the values

function editorValueCell(value, attributes) {
  const td = document.createElement('td');
  Object.assign(td.dataset, attributes);
  td.dataset.value = String(value);
  td.textContent = X.shownValue(value);
  td.title = 'full value: ' + X.fullValue(value);
  return td;
}

function differenceCell(difference, attributes) {
  const td = document.createElement('td');
  Object.assign(td.dataset, attributes, {rule: 'difference'});
  td.dataset.value = String(difference);
  td.className = 'delta';
  td.textContent = X.differenceText(difference, 6);
  td.title = 'full difference: ' + X.fullValue(difference);
  return td;
}

function headRow(cells) {
  const tr = document.createElement('tr');
  for (const text of cells) {
    const th = document.createElement('th');
    if (Array.isArray(text)) {
      th.append(text[0], document.createElement('br'));
      const unit = document.createElement('span');
      unit.className = 'unit';
      unit.textContent = text[1];
      th.appendChild(unit);
    } else {
      th.textContent = text;
    }
    tr.appendChild(th);
  }
  const thead = document.createElement('thead');
  thead.appendChild(tr);
  return thead;
}

const EDITOR_VALUES = [
  {field: 'f1', label: 'Weighted revenue', unit: REVENUE_UNIT + ' per year, weighted (' + WEIGHTS_NOTE + ')'},
  {field: 'f2', label: 'Weighted guarantee rate', unit: '% of days ≥ ' + C.firm_output + ' MW, weighted (' + WEIGHTS_NOTE + ')'},
  {field: 'f3', label: 'Weighted spill rate', unit: '% of released water, weighted (' + WEIGHTS_NOTE + ')'},
];

// The three weighted values of the rule shown, of its candidate, and their differences.
function weightedTable(edit) {
  const table = document.createElement('table');
  table.id = 'editor-values';
  table.className = 'compare editor-table';
  table.dataset.edit = String(edit.id);
  table.dataset.origin = String(edit.origin.position);
  table.dataset.genes = shownGenes(edit).map(R.geneText).join(' ');
  table.appendChild(headRow(['', editName(edit), 'Candidate ' + edit.origin.position, 'Difference']));
  const body = document.createElement('tbody');
  const differences = R.valueDifferences(edit.details.values, edit.origin.details.values);
  EDITOR_VALUES.forEach((entry, k) => {
    const tr = document.createElement('tr');
    const label = document.createElement('td');
    label.append(entry.label + ' ');
    const unit = document.createElement('span');
    unit.className = 'unit';
    unit.textContent = entry.unit;
    label.appendChild(unit);
    tr.append(label,
      editorValueCell(edit.details.values[k], {field: entry.field, rule: 'edit'}),
      editorValueCell(edit.origin.details.values[k], {field: entry.field, rule: 'origin'}),
      differenceCell(differences[k], {field: entry.field}));
    body.appendChild(tr);
  });
  table.appendChild(body);
  return table;
}

// Each scenario's own results (unweighted) of the rule shown, each with its
// difference to the candidate's.
function scenarioTable(edit) {
  const table = document.createElement('table');
  table.id = 'editor-scenarios';
  table.className = 'compare editor-table';
  table.appendChild(headRow([
    'Scenario (weight)',
    ['Revenue', REVENUE_UNIT + ' per year, unweighted'], 'Difference',
    ['Guarantee rate', '% of days ≥ ' + C.firm_output + ' MW, unweighted'], 'Difference',
    ['Spill rate', '% of released water, unweighted'], 'Difference',
  ]));
  const body = document.createElement('tbody');
  edit.details.scenarios.forEach((s, k) => {
    const was = edit.origin.details.scenarios[k];
    const tr = document.createElement('tr');
    const label = document.createElement('td');
    label.textContent = (k + 1) + ' (' + C.weights[k] + ')';
    tr.appendChild(label);
    for (const field of ['revenue', 'guarantee', 'spill']) {
      const at = {field: field, scenario: String(k + 1)};
      tr.append(editorValueCell(s[field], Object.assign({rule: 'edit'}, at)), differenceCell(s[field] - was[field], at));
    }
    body.appendChild(tr);
  });
  table.appendChild(body);
  return table;
}

// The edited rules side by side: each with its values and the differences
// to its candidate; a button continues editing one.
function editList() {
  const table = document.createElement('table');
  table.id = 'editor-list';
  table.className = 'compare editor-table';
  table.appendChild(headRow(['Edited rule', 'From', 'Moves',
    ['f1: weighted revenue', 'difference in brackets'], ['f2: weighted guarantee rate', 'difference in brackets'],
    ['f3: weighted spill rate', 'difference in brackets'], '']));
  const body = document.createElement('tbody');
  editor.edits.forEach((edit, position) => {
    const tr = document.createElement('tr');
    tr.dataset.edit = String(edit.id);
    if (position === editor.active) tr.className = 'active';
    const cells = [editName(edit), 'candidate ' + edit.origin.position, String(edit.history.past.length)];
    for (const text of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.appendChild(td);
    }
    const differences = R.valueDifferences(edit.details.values, edit.origin.details.values);
    EDITOR_VALUES.forEach((entry, k) => {
      const td = editorValueCell(edit.details.values[k], {field: entry.field});
      const span = document.createElement('span');
      span.className = 'delta';
      span.textContent = ' (' + X.differenceText(differences[k], 6) + ')';
      td.appendChild(span);
      tr.appendChild(td);
    });
    const action = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'editor-continue';
    button.dataset.edit = String(edit.id);
    button.textContent = position === editor.active ? 'Being edited' : 'Continue editing';
    button.disabled = position === editor.active;
    button.addEventListener('click', () => continueEdit(position));
    action.appendChild(button);
    tr.appendChild(action);
    body.appendChild(tr);
  });
  table.appendChild(body);
  return table;
}

function timingText(edit) {
  return 'Last evaluation in this page: ' + (edit.micros / 1000).toFixed(1) + ' ms for the values, ' +
    (edit.curvesMicros / 1000).toFixed(1) + ' ms for the curves' +
    (edit.frameMillis === undefined ? '.' : '; the last step of a drag took ' + edit.frameMillis.toFixed(1) + ' ms to evaluate and draw here.');
}

// Everything that follows the rule shown, once per animation frame while a
// point moves: the curves and handles, the values, the list, the front plots
// (while dragging, only when they are on the screen).
function followRule(edit, dragging) {
  followCharts(edit);
  document.getElementById('editor-values').replaceWith(weightedTable(edit));
  document.getElementById('editor-scenarios').replaceWith(scenarioTable(edit));
  document.getElementById('editor-list').replaceWith(editList());
  document.getElementById('editor-timing').textContent = timingText(edit);
  const section = document.getElementById('editor');
  section.dataset.evaluations = String(editor.evaluations);
  if (!dragging || onScreen('front')) updateFrontEdits();
}

// Draws the editor for the active edit; its charts are drawn again only
// for another edit.
function showEditor() {
  const edit = activeEdit();
  if (!edit) return;
  document.getElementById('editor-origin').value = String(edit.origin.index);
  document.getElementById('editor-status').textContent = editName(edit) + ', from candidate ' + edit.origin.position + ': ' +
    (edit.history.past.length === 1 ? '1 move' : edit.history.past.length + ' moves') + '.';
  document.getElementById('editor-undo').disabled = !R.canUndo(edit.history);
  if (editor.chartsOf !== edit) {
    for (const r of [1, 2]) drawEditorChart(r, edit);
    editor.chartsOf = edit;
  }
  followRule(edit);
}

// ---------------------------------------------------------------- the frame

function editorButton(id, text, action) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = id;
  button.textContent = text;
  button.addEventListener('click', action);
  return button;
}

// The chooser of the candidate to start from: every candidate by position.
function originChooser() {
  const label = document.createElement('label');
  label.append('Start from ');
  const select = document.createElement('select');
  select.id = 'editor-origin';
  report.candidates.position.forEach((position, i) => {
    const option = document.createElement('option');
    option.value = String(i);
    const v = report.candidates.values.slice(3 * i, 3 * i + 3).map((x) => X.shownValue(x));
    option.textContent = 'candidate ' + position + (report.candidates.picked.includes(i) ? ' (xinput.txt)' : '') +
      ': f1 ' + v[0] + ', f2 ' + v[1] + ', f3 ' + v[2];
    select.appendChild(option);
  });
  select.addEventListener('change', () => startEdit(Number(select.value), false));
  label.appendChild(select);
  return label;
}

function editorKeys() {
  const keys = [
    {label: 'edited rule\'s curves (dashes tell curves 1 to 4 apart)', line: EDIT_LINE, width: 1.8},
    {label: 'the candidate it came from', line: ORIGIN_LINE, dash: [7, 3], width: 1.5},
    {label: 'a point to drag (the curve\'s number in it)', ring: HANDLE_STROKE},
    {label: 'a point of fixed level: drags sideways only', square: HANDLE_STROKE},
    FIXED_LEVEL_KEY,
  ];
  return keys;
}

// The editor's page elements, built once the model is ready.
function buildEditor(app) {
  const controls = document.createElement('div');
  controls.className = 'editor-controls';
  const status = document.createElement('span');
  status.id = 'editor-status';
  controls.append(originChooser(),
    editorButton('editor-new', 'New edit', () => startEdit(activeEdit().origin.index, true)),
    editorButton('editor-undo', 'Undo', undoMove),
    editorButton('editor-save', 'Save xinput.txt', saveEdit),
    status);
  const hint = document.createElement('p');
  hint.className = 'hint';
  hint.textContent = 'Drag a point up or down to change its level, sideways to change its day; it stays within its gene\'s range ' +
    'and between the points beside it on its curve, as the model reads the genes. A flat box has a fixed level and moves sideways only. ' +
    'A focused point also moves with the arrow keys (Shift for larger steps). Undo or Ctrl+Z steps back one move; ' +
    '"New edit" keeps this rule in the list below and starts another from the same candidate.';
  const charts = document.createElement('div');
  charts.className = 'editor-charts';
  for (const r of [1, 2]) {
    const box = document.createElement('div');
    box.className = 'editor-chart';
    box.id = 'editor-chart-' + r;
    charts.appendChild(box);
  }
  const key = document.createElement('div');
  key.id = 'editor-key';
  const values = document.createElement('div');
  values.className = 'editor-values';
  const weighted = document.createElement('div');
  weighted.id = 'editor-values';
  const scenarios = document.createElement('div');
  scenarios.id = 'editor-scenarios';
  values.append(weighted, scenarios);
  const timing = document.createElement('p');
  timing.className = 'hint';
  timing.id = 'editor-timing';
  const listHeading = document.createElement('h3');
  listHeading.textContent = 'Edited rules';
  const list = document.createElement('div');
  list.id = 'editor-list';
  app.replaceChildren(controls, hint, charts, key, values, timing, listHeading, list);
  if (report.search) {
    const front = document.createElement('p');
    front.className = 'hint';
    front.id = 'editor-not-on-front';
    front.textContent = 'The front plots show a robust search\'s measures over its records; an edited rule\'s values are of the data set\'s own record, so edited rules are not drawn there.';
    listHeading.before(front);
  }
  chartKey('editor-key', editorKeys());
}

// The section says why there is no editor, and nothing else.
function closeEditor(section, reason) {
  for (const id of ['editor-about', 'editor-honest', 'editor-app']) {
    const element = document.getElementById(id);
    if (element) element.remove();
  }
  let noteElement = document.getElementById('editor-note');
  if (!noteElement) {
    noteElement = document.createElement('p');
    noteElement.id = 'editor-note';
    section.appendChild(noteElement);
  }
  noteElement.className = 'note missing';
  noteElement.hidden = false;
  noteElement.textContent = reason;
  section.dataset.model = 'off';
  for (const button of document.querySelectorAll('button.edit-rule')) button.remove();
}

function openEditor(section) {
  const app = document.getElementById('editor-app');
  if (!app) return;
  if (!report.candidates || !report.candidates.genes || !report.model.genes) {
    closeEditor(section, 'No candidate to start from: the page holds no candidates of My_NSGA2.txt.');
    return;
  }
  editor.table = report.model.genes;
  buildEditor(app);
  document.getElementById('editor-note').hidden = true;
  app.hidden = false;
  document.addEventListener('keydown', undoKey);
  watchDaily();
  const picked = report.candidates.picked.length ? report.candidates.picked[0] : 0;
  startEdit(picked, false);
  section.dataset.model = 'on';
}

// "Edit this rule" for a candidate selected in the explorer; none where the
// page cannot use its model.
function editRuleButton(row) {
  if (MODEL.state === 'off' || !document.getElementById('editor')) return null;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'edit-rule';
  button.dataset.position = String(row.position);
  button.textContent = 'Edit this rule';
  button.addEventListener('click', () => MODEL.ready.then(() => {
    if (!editor.table) return;
    startEdit(row.index, false);
    document.getElementById('editor').scrollIntoView({block: 'start'});
  }, () => {}));
  return button;
}

// Edited rules as the front plots draw them: each that differs from its
// candidate, with its values and their differences. None after a robust
// search, whose front is of other measures.
function editedFrontRows() {
  if (report.search) return [];
  return editor.edits.filter(isChanged).map((edit) => {
    const v = edit.details.values;
    const d = R.valueDifferences(v, edit.origin.details.values);
    return {
      edit: edit.id, name: editName(edit), origin: 'candidate ' + edit.origin.position,
      revenue: v[0], guarantee: v[1], spill: v[2],
      d_revenue: X.differenceText(d[0], 6), d_guarantee: X.differenceText(d[1], 6), d_spill: X.differenceText(d[2], 6),
    };
  });
}

// Whether the front plots name edited rules in their keys.
function editsOnFront() {
  return report.model && report.model.state === 'on' && !report.search;
}

function startEditor() {
  const section = document.getElementById('editor');
  if (!section) return;
  section.dataset.model = 'loading';
  MODEL.ready.then(() => openEditor(section), (error) => closeEditor(section, MODEL.reason || error.message))
    .catch((error) => {
      closeEditor(section, 'The rule editor could not start: ' + (error.message || String(error)));
      console.error('rulereport: the rule editor could not start:', error);
    });
}

startEditor();
