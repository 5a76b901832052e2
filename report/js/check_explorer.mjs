// Drives the candidate explorer of a report in headless Chromium as a user
// would, and checks what the page shows against the programs' own results:
//   - selecting the rule of xinput.txt through the table draws its rule curves
//     (compared with rulesim's rule_curves.txt and rule_curves2.txt) and its
//     values (compared with ruleeval's objectives for its genes);
//   - a second candidate selected is compared side by side, and its genes
//     saved from the page are its exact genes of My_NSGA2.exact.csv (its gene
//     lines of My_NSGA2.txt when that file is absent);
//   - brushing one axis of the parallel coordinates leaves exactly the
//     candidates of My_NSGA2.txt inside the brushed range in the table and
//     in the front plot, and clearing the brush brings all back;
//   - a click on a point of the front plot selects that candidate;
//   - the comparison and the parallel coordinates have a row and an axis for
//     the revenue of each market scenario of the run's description (its
//     cascade.toml, else the built-in six), and a candidate's revenues,
//     weighted as the model weighs them, give its objective 1 to the last
//     bit: no candidate is shown another's scenarios;
//   - the comparison shows six decimals with the full value in each title,
//     says its sign convention once, and the differences of f1 to f3 and of
//     the recomputed values agree in sign;
//   - every axis of the parallel coordinates has its better end on top and
//     says so; the lines and the selected candidates' curves have keys; the
//     selection colours are not the colour of the rule of xinput.txt; no
//     number in the page text shows more than six decimals' worth of digits;
//   - no console error, page error or network request.
// Used by scripts/check_report_in_browser.sh --explorer.
//
//   node check_explorer.mjs REPORT_HTML RUN_FOLDER RULEEVAL CHROMIUM USER_DATA_DIR [SCREENSHOT_PNG]
import {spawnSync} from 'node:child_process';
import {existsSync, readFileSync} from 'node:fs';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {keyProblems, longNumbersShown, problemList, shortDashSamples, unweightedWordProblems} from './page_checks.mjs';

const [reportPath, runFolder, ruleeval, executablePath, userDataDir, screenshotPath] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const {problems, check, finish} = problemList('check_explorer');
const started = Date.now();

// The candidates of My_NSGA2.txt: position, gene lines and the three values.
function readPopulation(file) {
  const text = readFileSync(file, 'utf8');
  const blocks = text.split(/The (\d+) generation situation:/).slice(1);
  const members = [];
  for (let i = 0; i < blocks.length; i += 2) {
    const body = blocks[i + 1];
    const values = body.match(/f1\(x\)=(\S+) f2\(x\)=(\S+) f3\(x\)=(\S+)/);
    const genes = body.slice(0, values.index).trim().split(/\s+/);
    members.push({position: Number(blocks[i]), genes, values: values.slice(1, 4).map(Number)});
  }
  return members;
}

// With My_NSGA2.exact.csv beside the result file (every search writes it),
// the candidates' genes are the search's exact ones, as the report evaluates
// and saves them.
function takeExactGenes(members, file) {
  if (!existsSync(file)) return members;
  const rows = readFileSync(file, 'utf8').split('\n').filter((line) => /^\d/.test(line));
  return members.map((member, i) => ({...member, genes: rows[i].split(',').slice(4)}));
}

// ruleeval's three objectives for the genes of one candidate.
function ruleevalObjectives(member) {
  const run = spawnSync(ruleeval, [], {cwd: runFolder, input: member.genes.join('\n') + '\n', encoding: 'utf8'});
  if (run.status !== 0) throw new Error('ruleeval failed: ' + run.stderr);
  return run.stdout.trim().split(/\s+/).map(Number);
}

// rulesim's curves of one reservoir: four arrays of 366 levels.
function readCurveFile(file) {
  const numbers = readFileSync(file, 'latin1').replace(/\0/g, ' ').trim().split(/\s+/).map(Number);
  return [0, 1, 2, 3].map((c) => Array.from({length: 366}, (_, d) => numbers[4 * d + c]));
}

// The scenario weights of the run's description, in scenario order: its
// cascade.toml, else the built-in numbers, which the sample's file lists.
function scenarioWeights() {
  const own = path.join(runFolder, 'cascade.toml');
  const sample = new URL('../../data/sample/cascade.toml', import.meta.url);
  const text = readFileSync(existsSync(own) ? own : sample, 'utf8');
  return [...text.matchAll(/^\[\[scenario\]\]\s*\nweight\s*=\s*([^\s#]+)/gm)].map((m) => Number(m[1]));
}


const weights = scenarioWeights();
const population = takeExactGenes(readPopulation(path.join(runFolder, 'My_NSGA2.txt')),
  path.join(runFolder, 'My_NSGA2.exact.csv'));
const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 1000},
  acceptDownloads: true, problems,
});

try {
  const opening = Date.now();
  await loadUntilDrawn(page, reportUrl, problems, 120000);
  const loaded = Date.now() - opening;

  const total = await page.$eval('#table-count', (el) => Number(el.dataset.count));
  check(total === population.length, `table counts ${total} candidates, My_NSGA2.txt holds ${population.length}`);

  // The rule of xinput.txt, marked in the table; select it there.
  const picked = await page.$eval('#candidate-table tr.picked', (tr) => Number(tr.dataset.position)).catch(() => null);
  if (check(picked !== null, 'no table row marked as the rule of xinput.txt')) {
    const other = population.find((m) => m.position !== picked).position;
    await page.click(`#candidate-table tr[data-position="${picked}"]`);
    await page.waitForFunction((p) => document.getElementById('selection').dataset.curves === String(p), picked, {timeout: 120000});

    // Its curves in both charts, against rulesim's files.
    for (const [r, file] of [[1, 'rule_curves.txt'], [2, 'rule_curves2.txt']]) {
      const lines = await page.evaluate((id) => document.getElementById(id).reportView.data('lines')
        .map((d) => ({day: d.day, level: d.level, curve: d.curve, candidate: d.candidate})), 'explorer-curves-' + r);
      const written = readCurveFile(path.join(runFolder, file));
      let worst = 0;
      for (const line of lines) {
        check(line.candidate === 'Candidate ' + picked, `reservoir ${r}: chart holds ${line.candidate}`);
        const c = Number(line.curve.slice(6)) - 1;
        worst = Math.max(worst, Math.abs(line.level - written[c][line.day - 1]));
      }
      check(lines.length === 4 * 366, `reservoir ${r}: chart holds ${lines.length} points, expected ${4 * 366}`);
      // 1 mm of the compact form plus rulesim's six significant digits.
      check(worst <= 0.0015, `reservoir ${r}: curves differ from ${file} by up to ${worst} m`);
    }

    // Its values, read back from the page, against ruleeval.
    // The recomputed rows show revenue, guarantee and spill rate (200 minus
    // objectives 1 and 2, objective 3) with six decimals, the full value in
    // the title, and carry the model's objective.
    const compareValues = async (position) => {
      const expected = ruleevalObjectives(population.find((m) => m.position === position));
      for (let o = 1; o <= 3; ++o) {
        const cell = await page.$eval(`#compare-table td[data-candidate="${position}"][data-field="objective-${o}"]`,
          (td) => ({objective: td.dataset.objective, text: td.firstChild.textContent, title: td.title})).catch(() => null);
        if (!check(cell !== null, `candidate ${position} objective ${o}: no cell in the comparison`)) continue;
        check(Number(cell.objective) === expected[o - 1], `candidate ${position} objective ${o}: page holds ${cell.objective}, ruleeval gives ${expected[o - 1]}`);
        const value = o < 3 ? 200 - expected[o - 1] : expected[o - 1];
        check(cell.text === value.toFixed(6), `candidate ${position} recomputed value ${o}: page shows ${cell.text}, expected ${value.toFixed(6)}`);
        check(Number(cell.title.split(': ').pop()) === value && /\d{16}/.test(cell.title.replace('.', '')),
          `candidate ${position} recomputed value ${o}: title "${cell.title}" is not its full value ${value}`);
      }
      const revenues = await page.$$eval(`#compare-table td[data-candidate="${position}"][data-field^="revenue-"]`,
        (tds) => tds.map((td) => ({field: td.dataset.field, value: Number(td.dataset.value)})));
      const fields = weights.map((w, k) => 'revenue-' + (k + 1)).join();
      check(revenues.map((r) => r.field).join() === fields,
        `candidate ${position}: the comparison's scenario revenues are ${revenues.map((r) => r.field).join()}, the description's ${fields}`);
      let weighted = 0;
      revenues.forEach((r, k) => { weighted = r.value * weights[k] + weighted; });
      check(200 - weighted === expected[0],
        `candidate ${position}: its scenario revenues weighted give objective 1 ${200 - weighted}, ruleeval ${expected[0]}`);
    };
    await compareValues(picked);

    // A second candidate: compared side by side, both in the curve chart.
    await page.click(`#candidate-table tr[data-position="${other}"]`);
    const both = `${picked},${other}`;
    await page.waitForFunction((s) => document.getElementById('selection').dataset.curves === s, both, {timeout: 120000});
    await compareValues(other);
    const shownCandidates = await page.evaluate(() => [...new Set(document.getElementById('explorer-curves-1')
      .reportView.data('lines').map((d) => d.candidate))]);
    check(shownCandidates.join() === `Candidate ${picked},Candidate ${other}`, 'curve chart holds ' + shownCandidates.join());
    // The second candidate's genes saved from the page as xinput.txt.
    const [download] = await Promise.all([
      page.waitForEvent('download', {timeout: 120000}),
      page.click(`button.save-genes[data-position="${other}"]`),
    ]);
    const saved = readFileSync(await download.path(), 'utf8');
    check(download.suggestedFilename() === 'xinput.txt', 'the genes are saved as ' + download.suggestedFilename());
    const genes = population.find((m) => m.position === other).genes;
    check(saved === genes.join('\n') + '\n', `saved xinput.txt of candidate ${other} is not its 48 gene lines`);
    const deltas = await page.$$eval('#compare-table .delta', (spans) => spans.length);
    check(deltas > 0, 'no differences to the first selected candidate shown');
    await checkComparison(other);
    problems.push(...await keyProblems(page, ['parcoords', 'explorer-curves-1', 'explorer-curves-2']));
    problems.push(...await shortDashSamples(page, ['explorer-curves-1', 'explorer-curves-2']));
    const long = await longNumbersShown(page);
    check(long.length === 0, 'numbers with 14 or more digits in the page text: ' + long.join(', '));
    problems.push(...await unweightedWordProblems(page));
    if (screenshotPath) {
      const explorer = await page.$('#explorer');
      await explorer.scrollIntoViewIfNeeded();
      await page.mouse.move(0, 0);
      // The sticky navigation bar would lie over the top of the section.
      await page.evaluate(() => { document.querySelector('nav').style.position = 'static'; });
      await explorer.screenshot({path: screenshotPath});
      await page.evaluate(() => { document.querySelector('nav').style.position = ''; });
    }
  }

  await checkAxes();

  // Brush the upper half of the f1 axis.
  const canvas = await page.$('#parcoords');
  await canvas.scrollIntoViewIfNeeded();
  const box = await canvas.boundingBox();
  const geometry = await page.$eval('#parcoords', (el) => ({axes: JSON.parse(el.dataset.axes), top: Number(el.dataset.top), bottom: Number(el.dataset.bottom)}));
  const f1 = geometry.axes.find((a) => a.key === 'f1');
  await page.mouse.move(box.x + f1.x + 4, box.y + geometry.top + 2);
  await page.mouse.down();
  await page.mouse.move(box.x + f1.x + 4, box.y + (geometry.top + geometry.bottom) / 2, {steps: 8});
  await page.mouse.up();
  const range = await page.$eval('#brush-ranges .brush-range[data-key="f1"]', (el) => [Number(el.dataset.low), Number(el.dataset.high)])
    .catch(() => null);
  if (check(range !== null, 'no brushed range shown for f1')) {
    const inside = population.filter((m) => m.values[0] >= range[0] && m.values[0] <= range[1]).length;
    const counted = await page.$eval('#table-count', (el) => Number(el.dataset.count));
    const rows = await page.$$eval('#candidate-table tbody tr', (trs) => trs.length);
    check(counted === inside, `brush f1 ${range}: the page counts ${counted} candidates, My_NSGA2.txt has ${inside} inside`);
    if (inside <= 300) check(rows === inside, `brush f1 ${range}: the table lists ${rows} rows, expected ${inside}`);
    check(inside < population.length, 'the brush over the upper half of f1 kept every candidate');
    // The front plots fade the candidates outside the brush.
    const kept = () => document.getElementById('front-scatter').reportView.data('candidates').filter((d) => d.inside).length;
    const faded = await page.waitForFunction(`(${kept})() === ${inside}`, null, {timeout: 10000})
      .then(() => inside, () => page.evaluate(kept));
    check(faded === inside, `brush f1: the front plot keeps ${faded} candidates, expected ${inside}`);
    await page.click('#brush-clear');
    const cleared = await page.$$eval('#candidate-table tbody tr', (trs) => trs.length);
    const clearedCount = await page.$eval('#table-count', (el) => Number(el.dataset.count));
    check(clearedCount === population.length, `after clearing the brush the page counts ${clearedCount} candidates`);
    if (population.length <= 300) check(cleared === population.length, `after clearing the brush the table lists ${cleared} rows`);
  }
  // A click on a point of the front plot selects that candidate too.
  const third = population[population.length - 1].position;
  const point = await page.evaluate((position) => {
    const view = document.getElementById('front-scatter').reportView;
    view.container().scrollIntoView({block: 'center'});
    const d = view.data('candidates').find((c) => c.position === position);
    const [ox, oy] = view.origin();
    const box = view.container().querySelector('canvas').getBoundingClientRect();
    return {x: box.x + ox + view.scale('x')(d.revenue), y: box.y + oy + view.scale('y')(d.guarantee)};
  }, third);
  await page.mouse.move(point.x - 4, point.y - 4);
  await page.mouse.click(point.x, point.y);
  const chosen = await page.waitForFunction((p) => document.getElementById('selection').dataset.selected.split(',').includes(String(p)), third, {timeout: 120000})
    .then(() => true, () => false);
  check(chosen, `a click on candidate ${third} in the front plot did not select it`);

  console.log(`check_explorer: page opened and every chart drawn in ${loaded} ms; whole check ${Date.now() - started} ms`);

} finally {
  await context.close();
}

// The comparison of two candidates: its sign convention said once, the
// differences of f1 to f3 and of the recomputed values in the same direction,
// the rates named unweighted, the selection colours apart from the rule's.
async function checkComparison(second) {
  const convention = await page.$eval('#compare-convention', (p) => p.textContent).catch(() => '');
  check(convention.includes('minus the first selected'), 'the comparison does not say how its differences are taken');
  for (let o = 1; o <= 3; ++o) {
    const signs = await page.$$eval(`#compare-table td[data-candidate="${second}"][data-field="f${o}"] .delta, ` +
      `#compare-table td[data-candidate="${second}"][data-field="objective-${o}"] .delta`, (spans) => spans.map((s) => s.textContent.trim()[1]));
    const moved = signs.filter((sign) => sign !== '±');
    check(signs.length === 2 && moved.every((sign) => sign === moved[0]),
      `candidate ${second}: the differences of f${o} and of its recomputed value disagree in sign (${signs.join(' ')})`);
  }
  const labels = await page.$$eval('#compare-table tbody tr td:first-child', (tds) => tds.map((td) => td.textContent));
  for (const rate of ['Guarantee rate', 'Spill rate']) {
    check(labels.some((l) => l.startsWith(rate) && l.includes('unweighted')), `the comparison has no unweighted ${rate.toLowerCase()} row`);
  }
  const colours = await page.evaluate(() => {
    const rule = [...document.querySelectorAll('.key[data-for="parcoords"] .key-entry')]
      .find((e) => e.textContent.includes('xinput.txt')).querySelector('.swatch');
    return {
      rule: getComputedStyle(rule).borderTopColor,
      selected: [...document.querySelectorAll('#compare-table thead th')].slice(1).map((th) => getComputedStyle(th).borderTopColor),
    };
  });
  check(colours.selected.length === 2 && !colours.selected.includes(colours.rule),
    `a selected candidate takes the colour of the rule of xinput.txt (${colours.rule}): ${colours.selected.join(', ')}`);
}

// Every axis of the parallel coordinates has its better end on top (the
// highest revenue and guarantee rate, the lowest spill rate) and says so.
async function checkAxes() {
  const axes = await page.$eval('#parcoords', (el) => JSON.parse(el.dataset.axes));
  for (const axis of axes) {
    check(axis.direction.startsWith('better ↑'), `axis ${axis.key} does not say which end is better: ${axis.direction}`);
    const lowBetter = axis.key === 'f3';
    check(lowBetter ? axis.topValue < axis.bottomValue : axis.topValue > axis.bottomValue,
      `axis ${axis.key}: ${axis.topValue} on top, ${axis.bottomValue} at the bottom`);
    check(typeof axis.unit === 'string' && axis.unit.length > 0, `axis ${axis.key} (${axis.label}) names no unit`);
  }
  const scenarioAxes = axes.filter((a) => /^rev\d+$/.test(a.key)).map((a) => a.label).join(', ');
  const expected = weights.map((w, k) => 'revenue, scenario ' + (k + 1)).join(', ');
  check(scenarioAxes === expected, `the scenario axes are ${scenarioAxes}, the description's ${expected}`);
  check(axes.length >= 3, 'the parallel coordinates have ' + axes.length + ' axes');
  const text = await page.$eval('#explorer', (el) => el.innerText);
  check(text.includes('better end at the top'), 'the explorer does not say that every axis has its better end on top');
}

finish(reportPath + ': selection, curves, values and brushing as expected');
