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
    const drawn = vegaEmbed(element, chart, EMBED_OPTIONS).then((result) => {
      views.set(id, result);
      element.reportView = result.view;
    });
    pending.push(drawn);
    return drawn;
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

  // Rings in the colour of each selected candidate. Every candidate has one,
  // unseen unless selected: a layer that can fall empty leaves its scales
  // without an extent and the chart without a place to click.
  function selectedRing(x, y, size) {
    return {
      transform: [{calculate: 'datum.sel >= 0 ? ' + JSON.stringify(SELECT_COLOURS) + '[datum.sel] : "#000"', as: 'ring'}],
      mark: {type: 'point', shape: 'square', size: size, strokeWidth: 3, filled: false},
      encoding: {
        x: x, y: y,
        stroke: {field: 'ring', type: 'nominal', scale: null, legend: null},
        opacity: {condition: {test: 'datum.sel >= 0', value: 1}, value: 0},
        tooltip: TIP_CANDIDATE,
      },
    };
  }

  // Candidates outside the brushes of the explorer fade out.
  const BRUSHED_OUT = {test: '!datum.inside', value: 0.07};

  // Unseen on every candidate but the rule of xinput.txt (see selectedRing).
  function pickedRing(x, y, size) {
    return {
      mark: {type: 'point', shape: 'circle', size: size, strokeWidth: 2.5, color: '#d62728', filled: false},
      encoding: {x: x, y: y, opacity: {condition: {test: 'datum.picked', value: 1}, value: 0}, tooltip: TIP_CANDIDATE},
    };
  }

  function frontScatter(rows) {
    return {
      title: {
        text: 'Final population: revenue against guarantee rate',
        subtitle: 'Colour: spill rate. Circles: first front; triangles: dominated; red ring: the rule of xinput.txt; squares: selected. Click a point to select it.',
      },
      width: 'container',
      height: 430,
      data: {name: 'candidates'},
      datasets: {candidates: rows},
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
            opacity: {condition: [BRUSHED_OUT, {test: 'datum.first', value: 0.95}], value: 0.5},
            tooltip: TIP_CANDIDATE,
          },
        },
        pickedRing(AXIS.revenue, AXIS.guarantee, 420),
        selectedRing(AXIS.revenue, AXIS.guarantee, 260),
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
        opacity: {condition: BRUSHED_OUT, value: 0.9},
        tooltip: TIP_CANDIDATE,
      },
    };
    if (withBrush) layer.params = [{name: 'brush', select: {type: 'interval'}}];
    return {width: 265, height: 250, layer: [layer, pickedRing(x, y, 260), selectedRing(x, y, 150)]};
  }

  function frontPairs(rows) {
    return {
      title: {
        text: 'The three objectives pairwise',
        subtitle: 'Blue: first front; grey: dominated; red ring: the rule of xinput.txt; squares: the selected candidates',
      },
      data: {name: 'candidates'},
      datasets: {candidates: rows},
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

  // ---------------------------------------------------------------- explorer

  const X = ExplorerLogic;
  const SELECT_COLOURS = ['#d62728', '#1f77b4', '#2ca02c', '#ff7f0e'];
  const TABLE_LIMIT = 300;
  const explorer = {
    data: report.candidates,
    rows: [],
    axes: [],
    extents: {},
    brushes: {},
    selected: [],
    sortKey: 'position',
    ascending: true,
    colourKey: 'f1',
    drag: null,
  };

  function selectionOrder(index) {
    return explorer.selected.indexOf(index);
  }

  function insideNow(row) {
    return X.insideBrushes(row, explorer.brushes);
  }

  // Rows of the front plots: every candidate with its brush and selection state.
  function frontRows() {
    return report.population.map((c, i) => Object.assign({}, c, {
      index: i,
      front: c.first ? 'First front' : 'Dominated',
      inside: explorer.rows.length ? insideNow(explorer.rows[i]) : true,
      sel: selectionOrder(i),
    }));
  }

  function updateFrontPlots() {
    const rows = frontRows();
    for (const id of ['front-scatter', 'front-pairs']) {
      const result = views.get(id);
      if (!result) continue;
      result.view.change('candidates', vega.changeset().remove(() => true).insert(rows)).runAsync();
    }
  }

  function listenForPicks(id) {
    const result = views.get(id);
    if (!result) return;
    result.view.addEventListener('click', (event, item) => {
      const d = item && item.datum;
      if (d && typeof d.index === 'number') choose(d.index);
    });
  }

  function choose(index) {
    explorer.selected = X.toggleSelection(explorer.selected, index);
    refreshExplorer();
    showSelection();
  }

  // -------- parallel coordinates (drawn on a canvas: thousands of lines stay fast)

  const PC = {top: 34, bottom: 28, side: 56, height: 340, hit: 22};
  const RAMP = ['#440154', '#3b528b', '#21918c', '#5ec962', '#fde725'];

  function rampColour(t) {
    const x = Math.max(0, Math.min(1, t)) * (RAMP.length - 1);
    const i = Math.min(RAMP.length - 2, Math.floor(x));
    const a = RAMP[i];
    const b = RAMP[i + 1];
    const mix = (p) => Math.round(parseInt(a.slice(p, p + 2), 16) * (1 - (x - i)) + parseInt(b.slice(p, p + 2), 16) * (x - i));
    return 'rgb(' + mix(1) + ',' + mix(3) + ',' + mix(5) + ')';
  }

  function pcGeometry(canvas) {
    const width = canvas.clientWidth;
    const n = explorer.axes.length;
    const xs = explorer.axes.map((_, i) => PC.side + (n > 1 ? i * (width - 2 * PC.side) / (n - 1) : 0));
    return {width: width, xs: xs, top: PC.top, bottom: PC.height - PC.bottom};
  }

  function yOf(g, key, v) {
    const [low, high] = explorer.extents[key];
    const t = high > low ? (v - low) / (high - low) : 0.5;
    return g.bottom - t * (g.bottom - g.top);
  }

  function valueAt(g, key, y) {
    const [low, high] = explorer.extents[key];
    const t = (g.bottom - Math.max(g.top, Math.min(g.bottom, y))) / (g.bottom - g.top);
    return low + t * (high - low);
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
    canvas.dataset.axes = JSON.stringify(explorer.axes.map((a, i) => ({key: a.key, x: g.xs[i]})));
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
      ctx.strokeStyle = rampColour(cHigh > cLow ? (v - cLow) / (cHigh - cLow) : 0.5);
      tracePath(ctx, g, row);
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
    for (const row of explorer.rows.filter((r) => r.picked)) {
      ctx.setLineDash([6, 4]);
      ctx.lineWidth = 2;
      ctx.strokeStyle = '#111';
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
      ctx.fillText(axis.label, x, 14);
      const [low, high] = explorer.extents[axis.key];
      ctx.fillStyle = '#5b6672';
      ctx.fillText(Number(high.toPrecision(6)).toString(), x, g.top - 5);
      ctx.fillText(Number(low.toPrecision(6)).toString(), x, g.bottom + 15);
    });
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

  function showBrushRanges() {
    const element = document.getElementById('brush-ranges');
    element.replaceChildren();
    const keys = Object.keys(explorer.brushes);
    if (!keys.length) {
      element.textContent = 'No brush: all candidates shown.';
      return;
    }
    for (const key of keys) {
      const axis = explorer.axes.find((a) => a.key === key);
      const span = document.createElement('span');
      span.className = 'brush-range';
      span.dataset.key = key;
      span.dataset.low = String(explorer.brushes[key][0]);
      span.dataset.high = String(explorer.brushes[key][1]);
      span.textContent = axis.label + ': ' + X.rangeText(explorer.brushes[key]);
      element.appendChild(span);
    }
  }

  // -------- candidate table

  const TABLE_COLUMNS = [
    {key: 'position', title: 'Position'},
    {key: 'f1', title: 'f1: revenue', unit: 'p.u. × 100 GWh per year'},
    {key: 'f2', title: 'f2: guarantee rate', unit: '% of days'},
    {key: 'f3', title: 'f3: spill rate', unit: '% of released water'},
    {key: 'rank', title: 'Front rank'},
  ];

  function tableHead(table) {
    const head = document.createElement('thead');
    const tr = document.createElement('tr');
    const mark = document.createElement('th');
    mark.textContent = '';
    tr.appendChild(mark);
    for (const column of TABLE_COLUMNS) {
      const th = document.createElement('th');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'sort';
      button.dataset.key = column.key;
      const arrow = explorer.sortKey === column.key ? (explorer.ascending ? ' ▲' : ' ▼') : '';
      button.textContent = column.title + arrow;
      th.setAttribute('aria-sort', explorer.sortKey === column.key ? (explorer.ascending ? 'ascending' : 'descending') : 'none');
      button.addEventListener('click', () => {
        if (explorer.sortKey === column.key) explorer.ascending = !explorer.ascending;
        else {
          explorer.sortKey = column.key;
          explorer.ascending = column.key === 'position' || column.key === 'rank' || column.key === 'f3';
        }
        drawTable();
      });
      th.appendChild(button);
      if (column.unit) {
        th.appendChild(document.createElement('br'));
        const unit = document.createElement('span');
        unit.className = 'unit';
        unit.textContent = column.unit;
        th.appendChild(unit);
      }
      tr.appendChild(th);
    }
    head.appendChild(tr);
    table.appendChild(head);
  }

  function drawTable() {
    const table = document.getElementById('candidate-table');
    const inside = X.filterRows(explorer.rows, explorer.brushes);
    const sorted = X.sortRows(inside, explorer.sortKey, explorer.ascending);
    table.replaceChildren();
    tableHead(table);
    const body = document.createElement('tbody');
    for (const row of X.listedRows(sorted, TABLE_LIMIT, explorer.selected)) {
      const tr = document.createElement('tr');
      tr.dataset.index = String(row.index);
      tr.dataset.position = String(row.position);
      const order = selectionOrder(row.index);
      if (order >= 0) {
        tr.className = 'selected';
        tr.style.setProperty('--mark', SELECT_COLOURS[order]);
      }
      if (row.picked) tr.classList.add('picked');
      const mark = document.createElement('td');
      mark.textContent = (order >= 0 ? '● ' : '') + (row.picked ? 'xinput.txt' : '');
      tr.appendChild(mark);
      for (const column of TABLE_COLUMNS) {
        const td = document.createElement('td');
        const v = row[column.key];
        td.textContent = column.key === 'position' || column.key === 'rank' ? String(v) : v.toFixed(6);
        tr.appendChild(td);
      }
      tr.tabIndex = 0;
      tr.addEventListener('click', () => choose(row.index));
      tr.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        choose(row.index);
      });
      body.appendChild(tr);
    }
    table.appendChild(body);
    const count = document.getElementById('table-count');
    count.dataset.count = String(inside.length);
    count.dataset.total = String(explorer.rows.length);
    let text = inside.length + ' of ' + explorer.rows.length + ' candidates inside the brushes.';
    if (inside.length > TABLE_LIMIT) {
      text += ' The table lists the first ' + TABLE_LIMIT + ' in this order (and the rule of xinput.txt and the selected ones further on); sort or brush to reach the others.';
    }
    count.textContent = text + ' Click a column title to sort, a row to select.';
  }

  function refreshExplorer() {
    showBrushRanges();
    drawParallel();
    drawTable();
    updateFrontPlots();
  }

  // -------- selection: values side by side, curves overlaid, commands

  function formatted(v, digits) {
    if (v === null || v === undefined || Number.isNaN(v)) return '–';
    return digits === 'full' ? String(v) : v.toFixed(digits);
  }

  function compareRows(evaluated) {
    const rows = [
      {field: 'rank', label: 'Front rank', get: (r) => r.rank, digits: 0},
      {field: 'f1', label: 'f1: revenue (My_NSGA2.txt)', get: (r) => r.f1, digits: 6},
      {field: 'f2', label: 'f2: guarantee rate % (My_NSGA2.txt)', get: (r) => r.f2, digits: 6},
      {field: 'f3', label: 'f3: spill rate % (My_NSGA2.txt)', get: (r) => r.f3, digits: 6},
    ];
    if (!evaluated) return rows;
    const names = ['200 − weighted revenue', '200 − weighted guarantee rate', 'weighted spill rate'];
    for (let o = 0; o < 3; ++o) {
      rows.push({field: 'objective-' + (o + 1), label: 'Objective ' + (o + 1) + ' recomputed: ' + names[o], get: (r) => r.objectives[o], digits: 'full'});
    }
    for (let k = 1; k <= 6; ++k) {
      rows.push({field: 'revenue-' + k, label: 'Scenario ' + k + ' (weight ' + C.weights[k - 1] + '): mean annual revenue', get: (r) => r.revenue[k - 1], digits: 6});
    }
    const selectedRows = explorer.selected.map((i) => explorer.rows[i]);
    const sameIn = (field) => selectedRows.every((r) => r[field].every((v) => v === r[field][0]));
    for (const [field, label] of [['guarantee', 'guarantee rate %'], ['spill', 'spill rate %']]) {
      if (sameIn(field)) {
        rows.push({field: field, label: 'All scenarios: ' + label, get: (r) => r[field][0], digits: 6});
      } else {
        for (let k = 1; k <= 6; ++k) rows.push({field: field + '-' + k, label: 'Scenario ' + k + ': ' + label, get: (r) => r[field][k - 1], digits: 6});
      }
    }
    return rows;
  }

  function compareTable() {
    const table = document.createElement('table');
    table.id = 'compare-table';
    table.className = 'compare';
    const chosen = explorer.selected.map((i) => explorer.rows[i]);
    const head = document.createElement('tr');
    head.appendChild(document.createElement('th'));
    chosen.forEach((row, order) => {
      const th = document.createElement('th');
      th.style.borderTop = '4px solid ' + SELECT_COLOURS[order];
      th.textContent = 'Candidate ' + row.position + (row.picked ? ' (xinput.txt)' : '') + (order > 0 ? ' · difference to the first' : '');
      head.appendChild(th);
    });
    const thead = document.createElement('thead');
    thead.appendChild(head);
    table.appendChild(thead);
    const body = document.createElement('tbody');
    for (const entry of compareRows(chosen.every((r) => r.objectives))) {
      const tr = document.createElement('tr');
      const label = document.createElement('td');
      label.textContent = entry.label;
      tr.appendChild(label);
      const values = chosen.map(entry.get);
      const deltas = X.differences(values);
      chosen.forEach((row, order) => {
        const td = document.createElement('td');
        td.dataset.candidate = String(row.position);
        td.dataset.field = entry.field;
        td.dataset.value = String(values[order]);
        td.textContent = formatted(values[order], entry.digits);
        if (order > 0 && deltas[order] !== null) {
          const delta = document.createElement('span');
          delta.className = 'delta';
          const d = deltas[order];
          delta.textContent = ' (' + (d > 0 ? '+' : d < 0 ? '−' : '±') + formatted(Math.abs(d), entry.digits === 'full' ? 6 : entry.digits) + ')';
          td.appendChild(delta);
        }
        tr.appendChild(td);
      });
      body.appendChild(tr);
    }
    table.appendChild(body);
    return table;
  }

  // A download made inside the page: the file's text travels in the link itself.
  function saveGenes(row) {
    const link = document.createElement('a');
    link.href = 'data:text/plain;charset=utf-8,' + encodeURIComponent(X.xinputText(explorer.data.genes[row.index]));
    link.download = 'xinput.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  function commandsBox(row, order) {
    const box = document.createElement('div');
    box.className = 'commands';
    box.style.borderLeftColor = SELECT_COLOURS[order];
    const title = document.createElement('p');
    title.textContent = 'Candidate ' + row.position + ': simulate it in the run folder with';
    box.appendChild(title);
    const pre = document.createElement('pre');
    pre.textContent = X.commands(row.position).join('\n');
    box.appendChild(pre);
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'save-genes';
    button.dataset.position = String(row.position);
    button.textContent = 'Save its 48 genes as xinput.txt';
    button.addEventListener('click', () => saveGenes(row));
    box.appendChild(button);
    return box;
  }

  function explorerCurveChart(r, chosen) {
    const fixed = C.fixed_levels[r - 1];
    const lines = [];
    const zoneRows = [];
    let low = Infinity;
    let high = fixed[1];
    chosen.forEach(({row, curves}, order) => {
      for (let c = 0; c < 4; ++c) {
        const curve = curves[(r - 1) * 4 + c];
        curve.forEach((level, d) => {
          lines.push({day: d + 1, level: level, curve: 'Curve ' + (c + 1), candidate: 'Candidate ' + row.position, order: order});
          if (level < low) low = level;
          if (level > high) high = level;
        });
      }
    });
    const span = high - low;
    const top = high + 0.06 * span;
    const bottom = low - 0.08 * span;
    const first = chosen[0].curves.slice((r - 1) * 4, r * 4);
    for (let d = 0; d < 366; ++d) {
      zoneRows.push({day: d + 1, top: top, c1: first[0][d], c2: first[1][d], c3: first[2][d], c4: first[3][d], bottom: bottom});
    }
    const zones = C.zone_targets[r - 1].map((t, i) => 'Zone ' + (i + 1) + ': ' + t + ' MW');
    const xDay = {
      field: 'day', type: 'quantitative', title: 'Day of the year',
      scale: {domain: [1, 366], nice: false},
      axis: {values: MONTH_STARTS, labelExpr: JSON.stringify(MONTHS) + '[indexof(' + JSON.stringify(MONTH_STARTS) + ', datum.value)]'},
    };
    const yAxis = {type: 'quantitative', title: 'Water level (m)', scale: {domain: [bottom, top], nice: false}};
    const edges = [['c1', 'top'], ['c2', 'c1'], ['c3', 'c2'], ['c4', 'c3'], ['bottom', 'c4']];
    const names = chosen.map(({row}) => 'Candidate ' + row.position);
    return {
      title: {
        text: 'Reservoir ' + r + ': rule curves of the selected candidates',
        subtitle: 'Zones shaded for candidate ' + chosen[0].row.position + ' (the first selected); one colour per candidate, dashes tell curves 1 to 4 apart',
      },
      width: 'container',
      height: 320,
      datasets: {zones: zoneRows, lines: lines},
      layer: edges.map(([lower, upper], i) => ({
        data: {name: 'zones'},
        mark: {type: 'area', opacity: 0.35},
        encoding: {
          x: xDay,
          y: Object.assign({field: lower}, yAxis),
          y2: {field: upper},
          fill: {datum: zones[i], type: 'nominal', title: 'Zone (output target)', scale: {domain: zones, range: ZONE_COLOURS}, legend: {labelLimit: 300}},
        },
      })).concat([{
        data: {name: 'lines'},
        mark: {type: 'line', strokeWidth: 1.8},
        encoding: {
          x: xDay,
          y: {field: 'level', type: 'quantitative'},
          detail: {field: 'curve'},
          stroke: {field: 'candidate', type: 'nominal', title: 'Candidate', scale: {domain: names, range: SELECT_COLOURS.slice(0, names.length)}},
          strokeDash: {field: 'curve', type: 'nominal', title: 'Rule curve',
            scale: {domain: ['Curve 1', 'Curve 2', 'Curve 3', 'Curve 4'], range: [[1, 0], [7, 3], [3, 3], [10, 3, 2, 3]]}},
          tooltip: [
            {field: 'candidate', title: 'Candidate'},
            {field: 'curve', title: 'Rule curve'},
            {field: 'day', type: 'quantitative', title: 'Day of the year'},
            {field: 'level', type: 'quantitative', title: 'Level (m)', format: '.3f'},
          ],
        },
      }]).concat(horizontalLine(fixed[0], fixed[0] + ' m', '#b03a2e'), horizontalLine(fixed[1], fixed[1] + ' m', '#b03a2e')),
    };
  }

  function showSelection() {
    const panel = document.getElementById('selection');
    if (!panel) return;
    for (const id of ['explorer-curves-1', 'explorer-curves-2']) forget(id);
    panel.replaceChildren();
    panel.dataset.selected = explorer.selected.map((i) => explorer.rows[i].position).join(',');
    if (!explorer.selected.length) {
      const hint = document.createElement('p');
      hint.className = 'hint';
      hint.id = 'selection-hint';
      hint.textContent = 'No candidate selected.';
      panel.appendChild(hint);
      return;
    }
    const heading = document.createElement('h3');
    heading.textContent = 'Selected: ' + explorer.selected.map((i) => 'candidate ' + explorer.rows[i].position).join(', ');
    panel.appendChild(heading);
    panel.appendChild(compareTable());
    const chosen = explorer.selected.map((i) => ({row: explorer.rows[i], curves: X.candidateCurves(explorer.data, i)}));
    if (chosen.every((c) => c.curves)) {
      const drawn = [1, 2].map((r) => {
        const div = document.createElement('div');
        div.className = 'xchart';
        div.id = 'explorer-curves-' + r;
        panel.appendChild(div);
        return draw(div.id, explorerCurveChart(r, chosen));
      });
      const shown = panel.dataset.selected;
      panel.dataset.curves = 'drawing';
      Promise.all(drawn).then(() => {
        if (panel.dataset.selected === shown) panel.dataset.curves = shown;
      }, failed);
    } else {
      const p = document.createElement('p');
      p.className = 'note missing';
      p.textContent = 'The rule curves of the candidates need the data set in the run folder (see above).';
      panel.appendChild(p);
    }
    const commands = document.createElement('div');
    commands.className = 'command-row';
    chosen.forEach(({row}, order) => commands.appendChild(commandsBox(row, order)));
    panel.appendChild(commands);
  }

  function setUpExplorer() {
    if (!explorer.data || !document.getElementById('parcoords')) return;
    explorer.rows = X.candidateRows(explorer.data);
    explorer.axes = X.axes(Boolean(explorer.data.objectives));
    for (const axis of explorer.axes) explorer.extents[axis.key] = X.extent(explorer.rows, axis.key);
    const select = document.getElementById('pc-colour');
    for (const axis of explorer.axes) {
      const option = document.createElement('option');
      option.value = axis.key;
      option.textContent = axis.label;
      select.appendChild(option);
    }
    select.addEventListener('change', () => {
      explorer.colourKey = select.value;
      drawParallel();
    });
    document.getElementById('brush-clear').addEventListener('click', () => {
      explorer.brushes = {};
      refreshExplorer();
    });
    const canvas = document.getElementById('parcoords');
    setUpParallelInput(canvas);
    window.addEventListener('resize', drawParallel);
    showBrushRanges();
    drawParallel();
    drawTable();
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
    setUpExplorer();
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
    listenForPicks('front-scatter');
    listenForPicks('front-pairs');
    updateFrontPlots();
    document.body.dataset.charts = 'ready';
  }, failed);
})();
