// Checks the robustness section of a report in headless Chromium against the
// run folder's robustness.csv:
//   - the section first shows how the candidates differ: each one's regret
//     (the file's mean and largest regret, and its regret on the historical
//     record from the file's historical values), sorted by the mean regret of
//     revenue, the least on top, the first 25 and then as many as asked for,
//     every row labelled; with --records KEPT_DIR RULEEVAL the order and the
//     regrets are also computed here from every candidate's values on each
//     record that rulerobust kept (ruleeval on each record folder);
//   - one click away the values themselves: the chart (with its key) from the
//     file's numbers, one row per candidate, sorted by p10 of the revenue,
//     best on top, and in another order when another is chosen; of a front
//     larger than the chart draws, the first candidates in that order, and
//     the chart says how many of how many it shows;
//   - the candidate with the best revenue on the historical record, which
//     fares worst over the records in the fixture, is named and banded;
//   - the caption says how many records, which method and seed, and the
//     thresholds in words;
//   - the explorer colours its lines by a column of the file (its range that
//     of the file), sorts its table by one (the file's order), takes another
//     as an axis whose brush keeps the candidates inside its range, and shows
//     the file's values of a selected candidate;
//   - no console error, page error or network request, and no number shown
//     with 14 or more digits.
// Used by scripts/check_report_in_browser.sh --explorer.
//
//   node check_robustness.mjs REPORT_HTML RUN_FOLDER CHROMIUM USER_DATA_DIR
//        [SCREENSHOT_PNG] [--records KEPT_DIR RULEEVAL]
import {spawnSync} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {keyProblems, longNumbersShown, problemList, unweightedWordProblems} from './page_checks.mjs';

const X = createRequire(import.meta.url)('../explorer_logic.js');
const args = process.argv.slice(2);
const recordsAt = args.indexOf('--records');
const [keptDir, ruleeval] = recordsAt >= 0 ? args.splice(recordsAt, 3).slice(1) : [null, null];
const [reportPath, runFolder, executablePath, userDataDir, screenshotPath] = args;
const reportUrl = reportUrlOf(reportPath);
const {problems, check, finish} = problemList('check_robustness');


// robustness.csv: its "# key: value" lines and a row per candidate by column name.
function readRobustness(file) {
  const lines = readFileSync(file, 'utf8').split('\n').filter((line) => line !== '');
  const header = {};
  let at = 0;
  for (; lines[at].startsWith('# '); ++at) {
    const colon = lines[at].indexOf(': ');
    if (colon > 0) header[lines[at].slice(2, colon)] = lines[at].slice(colon + 2);
  }
  const columns = lines[at].split(',');
  const rows = lines.slice(at + 1).map((line) => {
    const cells = line.split(',');
    return Object.fromEntries(columns.map((c, i) => [c, cells[i] === '' ? null : Number(cells[i])]));
  });
  return {header, rows};
}

// Positions ordered by a column, best first (`low` when lower is better), ties by position.
function orderBy(rows, column, low) {
  return rows.slice().sort((a, b) => (low ? a[column] - b[column] : b[column] - a[column]) || a.position - b.position)
    .map((r) => r.position);
}

// The three values as My_NSGA2.txt shows them from ruleeval's objectives.
function valuesOf(objectives) {
  return [200 - objectives[0], 200 - objectives[1], objectives[2]];
}

// Every candidate's values on the data set of `folder` (its exact genes,
// My_NSGA2.exact.csv), by position.
function valuesOn(folder, candidates) {
  const input = candidates.map((c) => c.genes.join(' ')).join('\n') + '\n';
  const run = spawnSync(ruleeval, ['--data', folder, '--threads', '2'], {input, encoding: 'utf8'});
  if (run.status !== 0) throw new Error('ruleeval on ' + folder + ' failed: ' + run.stderr);
  const lines = run.stdout.trim().split('\n');
  return new Map(candidates.map((c, i) => [c.position, valuesOf(lines[i].trim().split(/\s+/).map(Number))]));
}

// The regrets of every candidate from its values on each kept record, as
// rulerobust defines them: per record the best candidate's value less its own
// (its own less the best for spill), the mean in record order and the
// largest; and on the historical record, the run folder's data set.
function regretsFromRecords() {
  const candidates = readFileSync(path.join(runFolder, 'My_NSGA2.exact.csv'), 'utf8').split('\n')
    .filter((line) => /^\d/.test(line)).map((line) => {
      const cells = line.split(',');
      return {position: Number(cells[0]), genes: cells.slice(4)};
    });
  const records = readdirSync(keptDir).filter((name) => /^record_\d+$/.test(name)).sort()
    .map((name) => valuesOn(path.join(keptDir, name), candidates));
  const regrets = new Map(candidates.map((c) => [c.position, {}]));
  const shortfall = (k, best, v) => (k === 2 ? v - best : best - v);
  X.ROBUST_VALUES.forEach((value, k) => {
    const bestOf = (values) => [...values.values()].reduce((b, v) => (k === 2 ? Math.min(b, v[k]) : Math.max(b, v[k])), k === 2 ? Infinity : -Infinity);
    for (const c of candidates) {
      let sum = 0;
      let largest = null;
      for (const record of records) {
        const regret = shortfall(k, bestOf(record), record.get(c.position)[k]);
        sum += regret;
        largest = largest === null ? regret : Math.max(largest, regret);
      }
      Object.assign(regrets.get(c.position), {['regret_' + value]: sum / records.length, ['max_regret_' + value]: largest});
    }
    const historical = valuesOn(runFolder, candidates);
    const best = bestOf(historical);
    for (const c of candidates) regrets.get(c.position)['historical_regret_' + value] = shortfall(k, best, historical.get(c.position)[k]);
  });
  return {regrets, records: records.length};
}

const {header, rows} = readRobustness(path.join(runFolder, 'robustness.csv'));
const byPosition = new Map(rows.map((r) => [r.position, r]));
// The regret on the historical record, from the file's historical values.
for (const value of X.ROBUST_VALUES) {
  const historical = rows.map((r) => r['historical_' + value]);
  const best = value === 'spill' ? Math.min(...historical) : Math.max(...historical);
  for (const r of rows) r['historical_regret_' + value] = value === 'spill' ? r['historical_' + value] - best : best - r['historical_' + value];
}
// The candidates the chart draws: all, or the first of a large front.
const charted = Math.min(rows.length, X.ROBUST_CHART_LIMIT);
const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 1000}, problems,
});

try {
  await loadUntilDrawn(page, reportUrl, problems, 120000);
  if (check(await page.$('#robustness-spread canvas'), 'the robustness chart is not drawn')) {
    // Of rulerobust's own file the regrets against its kept records, then
    // one click to the values; of the made-up file every part of the section.
    if (keptDir) {
      await checkRegretView();
      await choose('#robustness-view', 'values');
      await checkKey(['p10 to p90', 'worst record', 'the historical record']);
    } else {
      await checkSection();
      await checkExplorer();
    }
    problems.push(...await keyProblems(page, ['robustness-spread', 'parcoords']));
    problems.push(...await unweightedWordProblems(page));
    const long = await longNumbersShown(page);
    check(long.length === 0, 'numbers with 14 or more digits in the page text: ' + long.join(', '));
    if (screenshotPath) {
      await page.evaluate(() => { document.querySelector('nav').style.position = 'static'; });
      await (await page.$('#robustness')).screenshot({path: screenshotPath});
    }
  }
} finally {
  await context.close();
}

async function sectionOrder() {
  return page.$eval('#robustness', (s) => s.dataset.order || '');
}

async function chartRows() {
  return page.evaluate(() => document.getElementById('robustness-spread').reportView.data('robustness'));
}

// Chooses in one of the section's selectors and waits until the chart shows
// it (<section data-shown> names the view, the order and the rows drawn).
async function choose(selector, value) {
  await page.selectOption(selector, value);
  const wanted = await page.evaluate(() => ['view', 'sort', 'rows']
    .map((s) => document.getElementById('robustness-' + s).value).join(' '));
  const shown = await page.waitForFunction((w) => document.getElementById('robustness').dataset.shown === w, wanted, {timeout: 60000})
    .then(() => true, () => false);
  check(shown, `the robustness chart is never drawn for ${wanted}`);
}

// The labels on the chart's candidate axis, as drawn.
async function rowLabels() {
  return page.evaluate(() => {
    const labels = [];
    const walk = (mark) => {
      for (const item of mark.items || []) {
        if (mark.role === 'axis-label' && String(item.text).startsWith('Candidate ') && item.opacity !== 0) labels.push(String(item.text));
        for (const child of item.items || []) walk(child);
      }
    };
    walk(document.getElementById('robustness-spread').reportView.scenegraph().root);
    return labels;
  });
}

// The first view: the regrets, sorted by the mean regret of revenue, every
// row labelled; then all rows (at most the chart's limit).
async function checkRegretView() {
  const state = await page.$eval('#robustness', (s) => s.dataset.shown || '');
  check(state === 'regret regret_revenue ' + Math.min(25, charted) || (rows.length <= 25 && state.startsWith('regret regret_revenue ')),
    `the robustness section first shows "${state}", not the regrets by mean regret of revenue`);
  const fromRecords = keptDir ? regretsFromRecords() : null;
  if (fromRecords) check(fromRecords.records === Number(header.records), `${fromRecords.records} kept records, robustness.csv made on ${header.records}`);
  for (const limit of [Math.min(25, charted), charted]) {
    if (limit === charted && charted > 25) await choose('#robustness-rows', String(charted));
    const drawn = await chartRows();
    const byRegret = orderBy(rows, 'regret_revenue', true).slice(0, limit);
    check(await sectionOrder() === byRegret.join(','), `sorted by mean regret the section's order is ${await sectionOrder()}, by robustness.csv ${byRegret.join(',')}`);
    check(drawn.length === limit, `the regret chart draws ${drawn.length} rows, expected ${limit}`);
    const labels = await rowLabels();
    check(labels.length === drawn.length, `${labels.length} of the regret chart's ${drawn.length} rows are labelled`);
    for (const d of drawn) {
      const row = byPosition.get(d.position);
      for (const value of X.ROBUST_VALUES) {
        for (const column of ['regret_' + value, 'max_regret_' + value, 'historical_regret_' + value]) {
          check(d[column] === row[column], `candidate ${d.position}: the chart's ${column} is ${d[column]}, from robustness.csv ${row[column]}`);
          if (fromRecords) {
            const computed = fromRecords.regrets.get(d.position)[column];
            check(d[column] === computed, `candidate ${d.position}: the chart's ${column} is ${d[column]}, from the kept records ${computed}`);
          }
        }
      }
    }
    if (fromRecords) {
      const positions = [...fromRecords.regrets.keys()];
      const computedOrder = positions.sort((a, b) => fromRecords.regrets.get(a).regret_revenue - fromRecords.regrets.get(b).regret_revenue || a - b)
        .slice(0, limit).join(',');
      check(await sectionOrder() === computedOrder, `the section's order is ${await sectionOrder()}, by the regrets of the kept records ${computedOrder}`);
    }
  }
  await checkKey(['mean regret', 'largest regret', 'regret on the historical record']);
  if (charted > 25) await choose('#robustness-rows', '25');
}

// The words of a view's own marks in the key below the chart.
async function checkKey(words) {
  const key = await page.$eval('.key[data-for="robustness-spread"]', (k) => k.innerText);
  for (const w of words) check(key.includes(w), `the robustness chart's key does not name "${w}": ${key}`);
}

async function checkSection() {
  await checkRegretView();
  // One click away: the values themselves, all rows.
  await choose('#robustness-view', 'values');
  await choose('#robustness-rows', String(charted));
  await checkKey(['p10 to p90', 'worst record', 'the historical record']);
  // The chart's numbers are the file's, candidate by candidate.
  let drawn = await chartRows();
  check(drawn.length === charted, `the chart holds ${drawn.length} candidates, expected ${charted} of robustness.csv's ${rows.length}`);
  const said = await page.$eval('#robustness', (s) => ({total: s.dataset.total, charted: s.dataset.charted}));
  check(said.total === String(rows.length), `the section counts ${said.total} candidates, robustness.csv ${rows.length}`);
  const count = (n) => n.toLocaleString('en-US');
  const words = charted < rows.length ? `The first ${count(charted)} of the ${count(rows.length)} candidates by p10` : 'Candidates by p10';
  check(said.charted.startsWith(words), `the chart says "${said.charted}", not "${words}"`);
  for (const d of drawn) {
    const row = byPosition.get(d.position);
    if (!check(row, `the chart holds candidate ${d.position}, which robustness.csv does not`)) continue;
    for (const column of ['historical_revenue', 'p10_revenue', 'p90_revenue', 'mean_guarantee', 'worst_spill', 'p90_spill']) {
      check(d[column] === row[column], `candidate ${d.position}: the chart's ${column} is ${d[column]}, robustness.csv ${row[column]}`);
    }
    if (row.share_meeting !== null) {
      check(Math.abs(d.share_meeting - 100 * row.share_meeting) < 1e-9,
        `candidate ${d.position}: the chart's share is ${d.share_meeting} %, robustness.csv ${row.share_meeting}`);
    }
  }
  // Sorted by p10 of the revenue, best on top; another order when chosen.
  const byP10 = orderBy(rows, 'p10_revenue', false).slice(0, charted).join(',');
  check(await sectionOrder() === byP10, `the section's order is ${await sectionOrder()}, by p10 revenue ${byP10}`);
  const domain = await page.evaluate(() => document.getElementById('robustness-spread').reportView.scale('y').domain());
  check(domain.map((label) => Number(label.split(' ')[1])).join(',') === byP10, `the chart's rows run ${domain.join(', ')}`);
  await page.selectOption('#robustness-sort', 'p90_spill');
  const bySpill = orderBy(rows, 'p90_spill', true).slice(0, charted).join(',');
  const resorted = await page.waitForFunction((o) => document.getElementById('robustness').dataset.order === o, bySpill, {timeout: 60000})
    .then(() => true, () => false);
  check(resorted, `sorted by p90 spill the section's order is ${await sectionOrder()}, expected ${bySpill}`);
  // The best candidate on the historical record, the worst over the records:
  // on top when sorted by the historical revenue.
  const fragile = orderBy(rows, 'historical_revenue', false)[0];
  if (charted < rows.length) {
    await page.selectOption('#robustness-sort', 'historical_revenue');
    const onTop = await page.waitForFunction((p) => (document.getElementById('robustness').dataset.order || '').split(',')[0] === p,
      String(fragile), {timeout: 60000}).then(() => true, () => false);
    check(onTop, `sorted by the historical revenue candidate ${fragile} is not on top: ${await sectionOrder()}`);
    drawn = await chartRows();
  }
  const flags = await page.$eval('#robustness-flags', (p) => ({flagged: p.dataset.flagged.split(','), text: p.textContent}));
  check(flags.flagged.includes(String(fragile)), `candidate ${fragile} is not flagged: ${flags.text}`);
  check(flags.text.includes(`candidate ${fragile} (revenue 1st of ${rows.length} on the historical record, ${X.ordinal(rows.length)} by its p10`),
    'the flagged candidate is not named with its ranks: ' + flags.text);
  const banded = drawn.find((d) => d.position === fragile);
  check(banded && banded.flag_revenue, `candidate ${fragile} has no orange band in the revenue panel`);
  await page.selectOption('#robustness-sort', 'p10_revenue');
  await page.waitForFunction((o) => document.getElementById('robustness').dataset.order === o, byP10, {timeout: 60000})
    .catch(() => problems.push('the chart does not return to the order by p10 revenue'));

  const caption = await page.$eval('#robustness', (s) => s.innerText);
  for (const words of [`${header.records} synthetic inflow records`, `made by ${header.method}`, `seed ${header.seed}`]) {
    check(caption.includes(words), `the section does not say "${words}"`);
  }
  const thresholds = await page.$eval('#robustness-thresholds', (p) => p.textContent);
  for (const item of header.require === 'none' ? [] : header.require.split(',')) {
    const [, name, op, limit] = /^(\w+)(>=|<=)(.+)$/.exec(item);
    const words = `weighted ${name === 'revenue' ? 'revenue' : name + ' rate'} of ${op === '>=' ? 'at least' : 'at most'} ${Number(limit)}`;
    check(thresholds.includes(words), `the thresholds do not say "${words}": ${thresholds}`);
  }
}

async function tablePositions() {
  return page.$$eval('#candidate-table tbody tr', (trs) => trs.map((tr) => Number(tr.dataset.position)));
}

async function checkExplorer() {
  // The lines coloured by a column of the file: its range is the file's.
  await page.selectOption('#pc-colour', 'max_regret_spill');
  const colour = await page.$eval('#parcoords', (c) => JSON.parse(c.dataset.colour));
  const values = rows.map((r) => r.max_regret_spill);
  check(colour.key === 'max_regret_spill' && colour.low === Math.min(...values) && colour.high === Math.max(...values),
    `lines coloured by ${colour.key} over ${colour.low} .. ${colour.high}, robustness.csv's max_regret_spill spans ${Math.min(...values)} .. ${Math.max(...values)}`);

  // The table sorted by a column of the file, best first.
  // The table lists the first 300 in its order (and marked ones further on).
  await page.click('#candidate-table button.sort[data-key="p10_revenue"]');
  const listed = Math.min(rows.length, 300);
  const sorted = (await tablePositions()).slice(0, listed).join(',');
  const expected = orderBy(rows, 'p10_revenue', false).slice(0, listed).join(',');
  check(sorted === expected, `the table sorted by p10 revenue lists ${sorted}, expected ${expected}`);

  // Another column as an axis; a brush over its upper half keeps the candidates inside.
  await page.click('#robust-axes summary');
  await page.check('#robust-axes input[value="regret_guarantee"]');
  const geometry = await page.$eval('#parcoords', (el) => ({axes: JSON.parse(el.dataset.axes), top: Number(el.dataset.top), bottom: Number(el.dataset.bottom)}));
  const axis = geometry.axes.find((a) => a.key === 'regret_guarantee');
  if (check(axis, 'no axis for regret_guarantee after ticking it')) {
    check(axis.topValue < axis.bottomValue, 'the regret axis does not have its least regret on top');
    const canvas = await page.$('#parcoords');
    await canvas.scrollIntoViewIfNeeded();
    const box = await canvas.boundingBox();
    await page.mouse.move(box.x + axis.x + 4, box.y + geometry.top + 2);
    await page.mouse.down();
    await page.mouse.move(box.x + axis.x + 4, box.y + (geometry.top + geometry.bottom) / 2, {steps: 8});
    await page.mouse.up();
    const range = await page.$eval('#brush-ranges .brush-range[data-key="regret_guarantee"]', (el) => [Number(el.dataset.low), Number(el.dataset.high)])
      .catch(() => null);
    if (check(range, 'no brushed range shown for regret_guarantee')) {
      const inside = rows.filter((r) => r.regret_guarantee >= range[0] && r.regret_guarantee <= range[1]).length;
      const counted = await page.$eval('#table-count', (el) => Number(el.dataset.count));
      check(counted === inside, `brush on regret_guarantee ${range}: the page counts ${counted}, robustness.csv has ${inside} inside`);
      check(inside > 0 && inside < rows.length, `the brush over half the regret axis keeps ${inside} of ${rows.length}`);
    }
    // Taking the axis away takes its brush.
    await page.uncheck('#robust-axes input[value="regret_guarantee"]');
    const all = await page.$eval('#table-count', (el) => Number(el.dataset.count));
    check(all === rows.length, `after taking the regret axis away the page counts ${all} candidates`);
  }

  // A selected candidate's values over the records in the comparison.
  const first = expected.split(',')[0];
  await page.click(`#candidate-table tr[data-position="${first}"]`);
  const shown = await page.$eval(`#compare-table td[data-candidate="${first}"][data-field="p10_revenue"]`, (td) => Number(td.dataset.value))
    .catch(() => null);
  check(shown === byPosition.get(Number(first)).p10_revenue,
    `the comparison shows candidate ${first}'s p10 revenue as ${shown}, robustness.csv ${byPosition.get(Number(first)).p10_revenue}`);
}

finish(reportPath + ': robustness section and explorer columns as in robustness.csv');
