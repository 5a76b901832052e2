// The explorer's parallel coordinates, drawn on a canvas so that thousands of
// lines stay fast: drawing, brushing along an axis, and clicking a line.

const PC = {top: 78, bottom: 28, side: 64, height: 384, hit: 22};
const RAMP = ['#440154', '#3b528b', '#21918c', '#5ec962', '#fde725'];

function pcGeometry(canvas) {
  const width = canvas.clientWidth;
  const xs = X.axisPositions(width, explorer.axes.length, PC.side);
  return {width: width, xs: xs, top: PC.top, bottom: PC.height - PC.bottom};
}

// Every axis has its better end on top: the spill axis runs downward.
function scaleOf(g, key) {
  const axis = explorer.axes.find((a) => a.key === key);
  return X.axisScale(explorer.extents[key], g.top, g.bottom, axis.lowOnTop);
}

function yOf(g, key, v) {
  return scaleOf(g, key).y(v);
}

function valueAt(g, key, y) {
  return scaleOf(g, key).value(y);
}

function tracePath(ctx, g, row) {
  ctx.beginPath();
  explorer.axes.forEach((axis, i) => {
    const y = yOf(g, axis.key, X.axisValue(row, axis.key));
    if (i === 0) ctx.moveTo(g.xs[i], y);
    else ctx.lineTo(g.xs[i], y);
  });
}

function drawParallel() {
  const canvas = document.getElementById('parcoords');
  if (!canvas) return;
  const ratio = window.devicePixelRatio || 1;
  canvas.style.height = PC.height + 'px';
  canvas.width = Math.round(canvas.clientWidth * ratio);
  canvas.height = Math.round(PC.height * ratio);
  const ctx = canvas.getContext('2d');
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, canvas.clientWidth, PC.height);
  const g = pcGeometry(canvas);
  // What the axes show, for a browser test: each axis' title, its direction,
  // and the values at its top and bottom ends.
  canvas.dataset.axes = JSON.stringify(explorer.axes.map((a, i) => ({
    key: a.key, x: g.xs[i], label: a.label, unit: a.unit, direction: a.direction,
    topValue: valueAt(g, a.key, g.top), bottomValue: valueAt(g, a.key, g.bottom),
  })));
  canvas.dataset.top = String(g.top);
  canvas.dataset.bottom = String(g.bottom);
  const [cLow, cHigh] = explorer.extents[explorer.colourKey];
  const outside = [];
  const inside = [];
  for (const row of explorer.rows) (insideNow(row) ? inside : outside).push(row);
  ctx.lineWidth = 1;
  ctx.strokeStyle = 'rgba(150, 160, 170, 0.18)';
  for (const row of outside) {
    tracePath(ctx, g, row);
    ctx.stroke();
  }
  ctx.globalAlpha = inside.length > 500 ? 0.35 : 0.7;
  for (const row of inside) {
    const v = X.axisValue(row, explorer.colourKey);
    ctx.strokeStyle = X.rampColour(RAMP, cHigh > cLow ? (v - cLow) / (cHigh - cLow) : 0.5);
    tracePath(ctx, g, row);
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
  for (const row of explorer.rows.filter((r) => r.picked)) {
    ctx.setLineDash([6, 4]);
    ctx.lineWidth = 2;
    ctx.strokeStyle = RULE_COLOUR;
    tracePath(ctx, g, row);
    ctx.stroke();
    ctx.setLineDash([]);
  }
  explorer.selected.forEach((index, order) => {
    ctx.lineWidth = 3.5;
    ctx.strokeStyle = SELECT_COLOURS[order];
    tracePath(ctx, g, explorer.rows[index]);
    ctx.stroke();
  });
  ctx.lineWidth = 1;
  ctx.font = '12px system-ui, sans-serif';
  const spacing = g.xs.length > 1 ? g.xs[1] - g.xs[0] : g.width;
  ctx.textAlign = 'center';
  explorer.axes.forEach((axis, i) => {
    const x = g.xs[i];
    const brush = explorer.brushes[axis.key];
    if (brush) {
      const y1 = yOf(g, axis.key, brush[1]);
      const y0 = yOf(g, axis.key, brush[0]);
      ctx.fillStyle = 'rgba(31, 95, 168, 0.18)';
      ctx.strokeStyle = '#1f5fa8';
      ctx.fillRect(x - 12, y1, 24, Math.max(2, y0 - y1));
      ctx.strokeRect(x - 12, y1, 24, Math.max(2, y0 - y1));
    }
    ctx.strokeStyle = '#333';
    ctx.beginPath();
    ctx.moveTo(x, g.top);
    ctx.lineTo(x, g.bottom);
    ctx.stroke();
    ctx.fillStyle = '#1d2630';
    const lines = titleLines(ctx, axis.label, spacing - 10);
    lines.forEach((line, n) => ctx.fillText(line, x, 13 + 14 * n + (lines.length === 1 ? 7 : 0)));
    drawUnit(ctx, axis.unit, x, spacing - 6);
    ctx.fillStyle = '#1e7b34';
    // Between close axes the direction says only "better ↑".
    ctx.fillText(ctx.measureText(axis.direction).width <= spacing - 6 ? axis.direction : 'better ↑', x, 56);
    ctx.fillStyle = '#5b6672';
    ctx.fillText(number(valueAt(g, axis.key, g.top)), x, g.top - 6);
    ctx.fillText(number(valueAt(g, axis.key, g.bottom)), x, g.bottom + 15);
  });
  showParallelKey();
}

// An axis' unit under its title, in parentheses, a size smaller where the
// axes stand close.
function drawUnit(ctx, unit, x, width) {
  const text = '(' + unit + ')';
  ctx.save();
  ctx.fillStyle = '#5b6672';
  ctx.font = '11px system-ui, sans-serif';
  if (ctx.measureText(text).width > width) ctx.font = '9px system-ui, sans-serif';
  ctx.fillText(text, x, 41);
  ctx.restore();
}

// The key of the lines: the colour ramp of the chosen axis, the rule of
// xinput.txt, the selected candidates and those outside the brushes.
function showParallelKey() {
  const [low, high] = explorer.extents[explorer.colourKey];
  const axis = explorer.columns.find((a) => a.key === explorer.colourKey);
  // The column and range the lines are coloured by, for a browser test.
  document.getElementById('parcoords').dataset.colour = JSON.stringify({key: axis.key, low: low, high: high});
  chartKey('parcoords', [
    {label: 'line colour: ' + axis.label + ' (' + axis.unit + ')', ramp: RAMP, low: number(low), high: number(high)},
    Object.assign(ruleKey('line'), {width: 2}),
  ].concat(selectionKeys('line'), [{label: 'outside the brushes', line: 'rgba(150, 160, 170, 0.6)', width: 1}]));
}

// An axis title on one line when it fits in `width`, else on two, split at
// the space nearest its middle.
function titleLines(ctx, title, width) {
  if (ctx.measureText(title).width <= width || !title.includes(' ')) return [title];
  let best = -1;
  for (let i = title.indexOf(' '); i >= 0; i = title.indexOf(' ', i + 1)) {
    if (best < 0 || Math.abs(i - title.length / 2) < Math.abs(best - title.length / 2)) best = i;
  }
  return [title.slice(0, best), title.slice(best + 1)];
}

function axisNear(g, x) {
  let best = -1;
  g.xs.forEach((ax, i) => {
    if (Math.abs(ax - x) <= PC.hit && (best < 0 || Math.abs(ax - x) < Math.abs(g.xs[best] - x))) best = i;
  });
  return best;
}

// The candidate whose line passes closest to the point, within 8 pixels.
function lineNear(g, x, y) {
  let seg = 0;
  while (seg < g.xs.length - 2 && x > g.xs[seg + 1]) ++seg;
  const a = explorer.axes[seg].key;
  const b = explorer.axes[seg + 1].key;
  const t = Math.max(0, Math.min(1, (x - g.xs[seg]) / (g.xs[seg + 1] - g.xs[seg])));
  let best = -1;
  let gap = 8;
  for (const row of explorer.rows) {
    if (!insideNow(row)) continue;
    const ly = yOf(g, a, X.axisValue(row, a)) * (1 - t) + yOf(g, b, X.axisValue(row, b)) * t;
    if (Math.abs(ly - y) < gap) {
      gap = Math.abs(ly - y);
      best = row.index;
    }
  }
  return best;
}

function pointerAt(canvas, event) {
  const box = canvas.getBoundingClientRect();
  return {x: event.clientX - box.left, y: event.clientY - box.top};
}

function setUpParallelInput(canvas) {
  canvas.addEventListener('pointerdown', (event) => {
    const g = pcGeometry(canvas);
    const p = pointerAt(canvas, event);
    const axis = axisNear(g, p.x);
    if (axis < 0 || p.y < g.top - 10 || p.y > g.bottom + 10) {
      explorer.drag = {axis: -1, start: p};
      return;
    }
    canvas.setPointerCapture(event.pointerId);
    explorer.drag = {axis: axis, start: p, moved: false};
  });
  canvas.addEventListener('pointermove', (event) => {
    const drag = explorer.drag;
    if (!drag || drag.axis < 0) return;
    const p = pointerAt(canvas, event);
    if (Math.abs(p.y - drag.start.y) < 3 && !drag.moved) return;
    drag.moved = true;
    const g = pcGeometry(canvas);
    const key = explorer.axes[drag.axis].key;
    explorer.brushes = X.setBrush(explorer.brushes, key, valueAt(g, key, drag.start.y), valueAt(g, key, p.y));
    drawParallel();
  });
  canvas.addEventListener('pointerup', (event) => {
    const drag = explorer.drag;
    explorer.drag = null;
    if (!drag) return;
    const g = pcGeometry(canvas);
    const p = pointerAt(canvas, event);
    if (drag.axis >= 0) {
      if (!drag.moved) {
        const key = explorer.axes[drag.axis].key;
        const brush = explorer.brushes[key];
        const v = valueAt(g, key, p.y);
        if (brush && (v < brush[0] || v > brush[1])) explorer.brushes = X.clearBrush(explorer.brushes, key);
        else if (!brush) {
          const index = lineNear(g, p.x, p.y);
          if (index >= 0) return choose(index);
        }
      }
      refreshExplorer();
      return;
    }
    const index = lineNear(g, p.x, p.y);
    if (index >= 0) choose(index);
  });
}

