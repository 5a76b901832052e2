// The explorer's selection panel: the chosen candidates' values side by side,
// their rule curves overlaid, and the commands that simulate each.

// The rows of the comparison. `get` gives the value shown (six decimals but
// for the rank), `full` the value whose 17 digits a title shows, and
// `objective` the model's own objective for the recomputed rows.
function compareRows(evaluated) {
  const recomputed = (r) => X.recomputedValues(r.objectives, C.objective_base);
  const rows = [{field: 'rank', label: 'Front rank', get: (r) => r.rank, digits: 0}];
  ['f1', 'f2', 'f3'].forEach((f, o) => rows.push({
    field: f, label: FRONT_NAMES[f] + ' (My_NSGA2.txt)', get: (r) => r[f], digits: 6,
    full: (r) => (r.objectives ? recomputed(r)[o] : null),
  }));
  if (!evaluated) return rows.concat(robustCompareRows());
  const how = [C.objective_base + ' − objective 1', C.objective_base + ' − objective 2', 'objective 3'];
  ['f1', 'f2', 'f3'].forEach((f, o) => rows.push({
    field: 'objective-' + (o + 1), label: VALUE_NAMES[f] + ', recomputed (' + how[o] + ')',
    get: (r) => recomputed(r)[o], digits: 6, objective: (r) => r.objectives[o],
  }));
  for (let k = 1; k <= C.weights.length; ++k) {
    rows.push({field: 'revenue-' + k, label: 'Scenario ' + k + ' (weight ' + C.weights[k - 1] + '): mean annual revenue', get: (r) => r.revenue[k - 1], digits: 6});
  }
  const selectedRows = explorer.selected.map((i) => explorer.rows[i]);
  const sameIn = (field) => selectedRows.every((r) => r[field].every((v) => v === r[field][0]));
  for (const [field, label] of [['guarantee', 'Guarantee rate %'], ['spill', 'Spill rate %']]) {
    if (sameIn(field)) {
      rows.push({field: field, label: label + ', unweighted, same in every scenario', get: (r) => r[field][0], digits: 6});
    } else {
      for (let k = 1; k <= C.weights.length; ++k) rows.push({field: field + '-' + k, label: 'Scenario ' + k + ': ' + label.toLowerCase() + ', unweighted', get: (r) => r[field][k - 1], digits: 6});
    }
  }
  return rows.concat(robustCompareRows());
}

// The rows of robustness.csv in the comparison: mean, p10, p90 and worst of
// each value over the records, and the share meeting the thresholds.
function robustCompareRows() {
  if (!explorer.robustness) return [];
  const over = 'over the ' + explorer.robustness.records + ' records: ';
  const rows = [];
  ['f1', 'f2', 'f3'].forEach((f, v) => {
    for (const measure of ['mean', 'p10', 'p90', 'worst']) {
      const key = measure + '_' + X.ROBUST_VALUES[v];
      rows.push({field: key, label: VALUE_NAMES[f] + ', ' + over + measure, get: (r) => r.robust[key], digits: 6});
    }
  });
  if (explorer.robustness.thresholds) {
    rows.push({field: 'share_meeting', label: 'Share of the records meeting every threshold (%)', get: (r) => r.robust.share_meeting, digits: 6});
  }
  return rows;
}

function compareCell(entry, row, order, value, delta) {
  const td = document.createElement('td');
  td.dataset.candidate = String(row.position);
  td.dataset.field = entry.field;
  td.dataset.value = String(value);
  if (entry.objective) td.dataset.objective = String(entry.objective(row));
  td.textContent = entry.digits === 0 ? String(value) : X.shownValue(value);
  if (entry.digits !== 0) {
    const full = entry.full ? entry.full(row) : value;
    if (full !== null) td.title = (entry.full ? 'recomputed on this folder\'s data set: ' : 'full value: ') + X.fullValue(full);
  }
  if (order > 0 && delta !== null) {
    const span = document.createElement('span');
    span.className = 'delta';
    span.textContent = ' (' + X.differenceText(delta, entry.digits) + ')';
    td.appendChild(span);
  }
  return td;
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
    chosen.forEach((row, order) => tr.appendChild(compareCell(entry, row, order, values[order], deltas[order])));
    body.appendChild(tr);
  }
  table.appendChild(body);
  return table;
}

// The one sentence on how the comparison reads.
function compareConvention(first) {
  const p = document.createElement('p');
  p.className = 'hint';
  p.id = 'compare-convention';
  p.textContent = 'In brackets: each candidate minus the first selected (candidate ' + first.position +
    '), the same way round in every row: + means more revenue, a higher guarantee rate or more spill. ' +
    'The recomputed values are shown as revenue, guarantee and spill rates like the file\'s (the model minimises ' +
    C.objective_base + ' − f1, ' + C.objective_base + ' − f2 and f3). f1 to f3 are weighted (' + WEIGHTS_NOTE +
    '); the guarantee and spill rates below them are the unweighted rates of the days, the same in every scenario. ' +
    'Values show six decimals; point at one for its full value.';
  return p;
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

// The candidate as the daily operation shows a rule of the page's model.
function candidateRule(row) {
  return {
    key: 'candidate-' + row.position,
    label: 'candidate ' + row.position,
    genes: explorer.data.genes[row.index].trim().split(/\s+/).map(Number),
  };
}

// A candidate just selected becomes the rule the daily operation shows,
// simulated by the page's model; the daily charts, when out of sight, are
// drawn once they are scrolled to, so that selecting stays quick.
function followSelectionInDaily(index) {
  if (cascadeModel.state === 'off' || !document.getElementById('daily-rule')) return;
  showRuleOperation(candidateRule({index: index, position: explorer.data.position[index]}), true);
}

// "Show its daily operation": the page's model simulates the candidate and
// the daily section shows it. None where the page has no model or no daily section.
function showOperationButton(row) {
  if (cascadeModel.state === 'off' || !document.getElementById('daily-rule')) return null;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'show-operation';
  button.dataset.position = String(row.position);
  button.textContent = 'Show its daily operation';
  button.addEventListener('click', () => {
    showRuleOperation(candidateRule(row));
    document.getElementById('daily').scrollIntoView({block: 'start'});
  });
  return button;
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
  button.textContent = 'Save its ' + C.genes + ' genes as xinput.txt';
  button.addEventListener('click', () => saveGenes(row));
  box.appendChild(button);
  const show = showOperationButton(row);
  if (show) box.appendChild(show);
  // The rule editor's start from this candidate, where the page has its model.
  const edit = editRuleButton(row);
  if (edit) box.appendChild(edit);
  return box;
}

function explorerCurveChart(r, chosen) {
  const fixed = C.fixed_levels[r - 1];
  const lines = [];
  const zoneRows = [];
  const reservoirCurves = chosen.map(({curves}) => curves.slice((r - 1) * 4, r * 4));
  chosen.forEach(({row}, order) => {
    reservoirCurves[order].forEach((curve, c) => curve.forEach((level, d) => {
      lines.push({day: d + 1, level: level, curve: 'Curve ' + (c + 1), candidate: 'Candidate ' + row.position, order: order});
    }));
  });
  const [bottom, top] = X.levelDomain(reservoirCurves.flat(), fixed[1]);
  const first = reservoirCurves[0];
  for (let d = 0; d < first[0].length; ++d) {
    zoneRows.push({day: d + 1, top: top, c1: first[0][d], c2: first[1][d], c3: first[2][d], c4: first[3][d], bottom: bottom});
  }
  const zones = zoneNames(r);
  const xDay = dayOfYearAxis('Day of the year');
  const yAxis = {type: 'quantitative', title: 'Water level (m)', scale: {domain: [bottom, top], nice: false}};
  const names = chosen.map(({row}) => 'Candidate ' + row.position);
  return {
    title: {
      text: 'Reservoir ' + r + ': rule curves of the selected candidates',
      subtitle: 'Zones shaded for candidate ' + chosen[0].row.position + ' (the first selected); one colour per candidate, dashes tell curves 1 to 4 apart',
    },
    width: 'container',
    height: 320,
    datasets: {zones: zoneRows, lines: lines},
    layer: ZONE_EDGES.map(([lower, upper], i) => ({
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
        strokeDash: {field: 'curve', type: 'nominal', title: 'Rule curve', scale: CURVE_DASHES, legend: CURVE_DASH_LEGEND},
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
  panel.appendChild(compareConvention(explorer.rows[explorer.selected[0]]));
  panel.appendChild(compareTable());
  const chosen = explorer.selected.map((i) => ({row: explorer.rows[i], curves: X.candidateCurves(explorer.data, i)}));
  if (chosen.every((c) => c.curves)) {
    const drawn = [1, 2].map((r) => {
      const div = document.createElement('div');
      div.className = 'xchart';
      div.id = 'explorer-curves-' + r;
      panel.appendChild(div);
      const drawn = draw(div.id, explorerCurveChart(r, chosen));
      chartKey(div.id, [FIXED_LEVEL_KEY]);
      return drawn;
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

