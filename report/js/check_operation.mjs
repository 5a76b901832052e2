// Checks in headless Chromium that the daily operation and the rule curves of
// a report page show any candidate's operation on demand, computed by the
// page's model (window.cascadeModel), and the simulated rule's files again
// when chosen:
//   - "Show its daily operation" on a candidate selected in the explorer adds
//     it to "Rule shown", selects it, and draws its levels (with its four
//     rule curves on the level charts of reservoirs 1 and 2), releases,
//     output and price as cascadeModel.simulate gives them for its genes, and
//     its curves in the rule-curve section; the charts' titles name the
//     candidate and say that it is the model's evaluation in the page;
//   - another scenario or one operating year then draws that scenario's price
//     and that year's days of the same candidate;
//   - the rule of xinput.txt shown by the model gives the series of rulesim's
//     files (six significant digits, as rulesim writes them) and its curves;
//   - "the simulated rule" chosen again draws rulesim's series and curves as
//     the page carries them, bit for bit, with the titles of before;
//   - a rule dragged in the rule editor, where the page has one, follows in
//     the daily charts, which show its last genes once the pointer lets go;
//   - where the page carries no model (or cannot run it), "Rule shown" holds
//     the simulated rule alone, the note beside it says why, no candidate has
//     the button, and the charts draw rulesim's series;
//   - `--no-files`: a folder without rulesim's files, whose page still draws
//     a candidate's operation in the daily and rule-curve sections;
//   - no console error, page error or network request.
// Used by scripts/check_report_in_browser.sh --explorer.
//
//   node check_operation.mjs REPORT_HTML CHROMIUM USER_DATA_DIR [--no-files]
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {chartTexts, keyProblems, problemList} from './page_checks.mjs';

const [reportPath, executablePath, userDataDir, mode] = process.argv.slice(2);
const withoutFiles = mode === '--no-files';
const reportUrl = reportUrlOf(reportPath);
const {problems, check, finish} = problemList('check_operation');
const started = Date.now();
const SERIES_CHARTS = ['levels-1', 'levels-2', 'levels-3', 'release-1', 'release-2', 'release-3', 'output', 'price'];

const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 1000}, problems,
});
let passed = '';

try {
  await loadUntilDrawn(page, reportUrl, problems, 120000);
  const ready = await page.evaluate(() => window.cascadeModel.ready.then(() => 'on', () => 'off'));
  if (ready === 'on') {
    passed = await checkCandidates();
  } else {
    passed = await checkWithoutModel();
  }
} finally {
  await context.close();
}

// Selects a candidate in the explorer's table (a click on a selected one
// would put it down) and waits for its comparison.
async function select(position) {
  const selected = await page.$eval('#selection', (el) => (el.dataset.selected || '').split(','));
  if (selected.includes(String(position))) return;
  await page.click(`#candidate-table tr[data-position="${position}"]`);
  await page.waitForFunction((p) => document.getElementById('selection').dataset.selected.split(',').includes(String(p)),
    position, {timeout: 60000});
}

// Waits until the daily charts show the rule of `key` for the selectors' state.
async function shown(key) {
  const drawn = await page.waitForFunction((k) => {
    const daily = document.getElementById('daily');
    const state = 'scenario ' + document.getElementById('scenario').value + ', reservoir ' +
      document.getElementById('daily-reservoir').value + ', year ' + document.getElementById('daily-year').value;
    return daily.dataset.ruleShown === k && daily.dataset.shown === state && daily.dataset.drawing === state + ', rule ' + k;
  }, key, {timeout: 60000}).then(() => true, () => false);
  return check(drawn, `the daily charts never showed ${key}`);
}

async function choose(selector, value, key) {
  await page.selectOption(selector, value);
  return shown(key);
}

// What every drawn daily chart and rule-curve chart holds against what it
// should: `expect` runs in the page and gives, for the scenario shown, the
// series of each chart (and the curves) as the rule shown has them. Returns
// the first differences.
async function differences(expect, tolerance) {
  return page.evaluate(({expectText, tolerance}) => {
    const report = JSON.parse(document.getElementById('report-data').textContent);
    const expected = (0, eval)('(' + expectText + ')')(report, Number(document.getElementById('scenario').value));
    const year = document.getElementById('daily-year').value;
    const days = report.constants.days;
    const found = [];
    // The span of days shown: the whole period or the operating year chosen.
    let from = 0;
    let to = days;
    if (year !== 'all') {
      const first = Number(year.slice(0, 4));
      from = Math.round((Date.UTC(first, 4, 1) - Date.UTC(report.constants.first_year, 4, 1)) / 86400000);
      to = Math.min(days, Math.round((Date.UTC(first + 1, 4, 1) - Date.UTC(report.constants.first_year, 4, 1)) / 86400000));
    }
    const near = (a, b) => (tolerance ? Math.abs(a - b) <= tolerance * Math.max(1, Math.abs(b)) : a === b);
    const compare = (what, drawn, values) => {
      if (!drawn || drawn.length !== values.length) {
        found.push(`${what}: ${drawn ? drawn.length : 'no'} values drawn, expected ${values.length}`);
        return;
      }
      const i = values.findIndex((v, d) => !near(drawn[d], v));
      if (i >= 0) found.push(`${what}: value ${i} drawn ${drawn[i]}, expected ${values[i]}`);
    };
    for (const [id, values] of Object.entries(expected.charts)) {
      const element = document.getElementById(id);
      if (!element || element.offsetParent === null) continue;
      const row = element.reportView ? element.reportView.data('days')[0] : null;
      if (!row) {
        found.push(`#${id}: nothing drawn`);
        continue;
      }
      compare(`#${id} days`, row.s, Array.from({length: to - from}, (_, i) => from + i));
      compare(`#${id}`, id === 'price' ? row.price : row.v, values.slice(from, to));
      const r = Number(id.slice(-1));
      if (id.startsWith('levels-') && r <= 2) {
        expected.dayCurves[r - 1].forEach((curve, c) => compare(`#${id} curve ${c + 1}`, row['c' + (c + 1)], curve.slice(from, to)));
      }
    }
    for (const r of [1, 2]) {
      const element = document.getElementById('curves-' + r);
      const row = element && element.reportView ? element.reportView.data('curves')[0] : null;
      if (!row) {
        found.push(`#curves-${r}: nothing drawn`);
        continue;
      }
      expected.yearCurves[r - 1].forEach((curve, c) => compare(`#curves-${r} curve ${c + 1}`, row['c' + (c + 1)], curve));
    }
    return found.slice(0, 8);
  }, {expectText: expect.toString(), tolerance});
}

// The model's series of a candidate, as the charts should draw them. The
// level charts draw each day against the curves of its day of the year,
// counted here from the months' lengths.
function modelSeries(report, k) {
  const index = report.candidates.position.indexOf(window.shownPosition);
  const s = window.cascadeModel.simulate(report.candidates.genes[index].trim().split(/\s+/).map(Number));
  const plain = (a) => Array.from(a);
  const monthDays = (y) => [31, (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  const dayOfYear = [];
  let year = report.constants.first_year;
  let month = 4;
  let day = 1;
  for (let i = 0; i < report.constants.days; ++i) {
    dayOfYear.push(monthDays(year).slice(0, month).reduce((a, b) => a + b, 0) + day);
    if (++day > monthDays(year)[month]) {
      day = 1;
      if (++month === 12) {
        month = 0;
        ++year;
      }
    }
  }
  const yearCurves = [s.curves.res1, s.curves.res2].map((curves) => curves.map((c) => plain(c).slice(1)));
  return {
    charts: {
      'levels-1': plain(s.level[0]), 'levels-2': plain(s.level[1]), 'levels-3': plain(s.level[2]),
      'release-1': plain(s.release[0]), 'release-2': plain(s.release[1]), 'release-3': plain(s.release[2]),
      output: plain(s.output), price: plain(s.price[k - 1]),
    },
    yearCurves: yearCurves,
    dayCurves: yearCurves.map((curves) => curves.map((curve) => dayOfYear.map((d) => curve[d - 1]))),
  };
}

// rulesim's series and curves as the page carries them.
function fileSeries(report, k) {
  const s = report.scenarios[k - 1];
  const series = (i) => report.series[i];
  const monthDays = (y) => [31, (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  const dayOfYear = [];
  for (let i = 0; i < report.constants.days; ++i) {
    const date = new Date(Date.UTC(report.constants.first_year, 4, 1 + i));
    dayOfYear.push(monthDays(date.getUTCFullYear()).slice(0, date.getUTCMonth()).reduce((a, b) => a + b, 0) + date.getUTCDate());
  }
  const yearCurves = [report.curves_1, report.curves_2];
  return {
    charts: {
      'levels-1': series(s.level[0]), 'levels-2': series(s.level[1]), 'levels-3': series(s.level[2]),
      'release-1': series(s.release[0]), 'release-2': series(s.release[1]), 'release-3': series(s.release[2]),
      output: series(s.output), price: series(s.price),
    },
    yearCurves: yearCurves,
    dayCurves: yearCurves.map((curves) => curves.map((curve) => dayOfYear.map((d) => curve[d - 1]))),
  };
}

async function showCandidate(position) {
  await select(position);
  await page.evaluate((p) => { window.shownPosition = p; }, position);
  await page.click(`#selection button.show-operation[data-position="${position}"]`);
  return shown('candidate-' + position);
}

async function checkCandidates() {
  const positions = await page.evaluate(() => JSON.parse(document.getElementById('report-data').textContent).candidates.position);
  const picked = await page.$eval('#candidate-table tr.picked', (tr) => Number(tr.dataset.position)).catch(() => null);
  const other = positions.find((p) => p !== picked);
  const options = () => page.$$eval('#daily-rule option', (list) => list.map((o) => o.value));
  check((await options()).join() === 'simulated', 'before any candidate is asked for, "Rule shown" holds ' + (await options()).join());
  const note = await page.$eval('#rule-note', (el) => el.textContent);
  check(note.includes('selected in the explorer'), 'the note beside "Rule shown" does not say how to add a candidate: ' + note);

  // Selecting a candidate in the explorer makes it the rule shown; the daily
  // charts, out of sight, draw it once scrolled to.
  await select(other);
  const followed = await page.waitForFunction((key) => document.getElementById('daily-rule').value === key,
    'candidate-' + other, {timeout: 60000}).then(() => true, () => false);
  if (check(followed, `selecting candidate ${other} in the explorer does not make it the rule shown`)) {
    // The charts in sight draw it (those further down follow as they come into view).
    await page.$eval('#levels-1', (el) => el.scrollIntoView({block: 'center'}));
    const drawn = await page.waitForFunction((p) => {
      const report = JSON.parse(document.getElementById('report-data').textContent);
      const index = report.candidates.position.indexOf(p);
      const level = window.cascadeModel.simulate(report.candidates.genes[index].trim().split(/\s+/).map(Number)).level[0];
      const view = document.getElementById('levels-1').reportView;
      const row = view && view.data('days')[0];
      return Boolean(row) && row.v.length === level.length && row.v.every((v, d) => v === level[d]);
    }, other, {timeout: 60000}).then(() => true, () => false);
    check(drawn, `candidate ${other}, selected in the explorer: the level chart of reservoir 1 never drew its series`);
    await page.$eval('#explorer', (el) => el.scrollIntoView({block: 'start'}));
  }

  // A candidate other than the rule of xinput.txt, drawn from the model.
  if (await showCandidate(other)) {
    check((await options()).join() === `simulated,candidate-${other}`, '"Rule shown" holds ' + (await options()).join());
    check(await page.$eval('#daily-rule', (s) => s.value) === 'candidate-' + other, '"Rule shown" does not show candidate ' + other);
    const inView = await page.$eval('#daily', (el) => {
      const box = el.getBoundingClientRect();
      return box.top < window.innerHeight && box.bottom > 0;
    });
    check(inView, '"Show its daily operation" did not bring the daily section into view');
    for (const found of await differences(modelSeries, 0)) check(false, `candidate ${other}: ${found}`);
    for (const id of ['levels-1', 'price', 'curves-1']) {
      const texts = await chartTexts(page, id);
      check(texts.includes('candidate ' + other) && texts.includes('The model\'s evaluation in this page'),
        `#${id} does not name candidate ${other} as the model's evaluation in the page: ${texts}`);
    }
    const curvesNote = await page.$eval('#curves-rule', (el) => (el.hidden ? '' : el.textContent));
    check(curvesNote.includes('candidate ' + other), 'the rule-curve section does not say it shows candidate ' + other + ': ' + curvesNote);
    problems.push(...await keyProblems(page, ['levels-1', 'levels-2', 'curves-1']));
    const key = await page.$eval('.key[data-for="levels-1"]', (el) => el.innerText);
    check(key.includes('rule curve 1') && key.includes('curve 4'), 'the key of #levels-1 does not name the rule curves: ' + key);

    // Another scenario, then one operating year, of the same candidate.
    const scenarios = await page.$$eval('#scenario option', (list) => list.map((o) => o.value));
    if (scenarios.length > 1 && await choose('#scenario', scenarios[1], 'candidate-' + other)) {
      for (const found of await differences(modelSeries, 0)) check(false, `candidate ${other}, scenario ${scenarios[1]}: ${found}`);
      await choose('#scenario', scenarios[0], 'candidate-' + other);
    }
    if (await choose('#daily-year', '2009-10', 'candidate-' + other)) {
      for (const found of await differences(modelSeries, 0)) check(false, `candidate ${other}, year 2009-10: ${found}`);
      await choose('#daily-year', 'all', 'candidate-' + other);
    }
  }
  await checkEditedRule(positions[0]);
  if (withoutFiles) {
    // Back to the simulated rule: its files are missing, so notes stand in the charts.
    if (await choose('#daily-rule', 'simulated', 'simulated')) {
      const notes = await page.$$eval('#daily .chart, #rule-curves .chart', (charts) => charts
        .filter((el) => el.offsetParent !== null && !el.querySelector('.note')).map((el) => el.id));
      check(notes.length === 0, 'without rulesim\'s files, the simulated rule still draws ' + notes.join(', '));
    }
    return `candidate ${other}'s operation drawn by the page's model without rulesim's files (${Date.now() - started} ms)`;
  }

  // The rule of xinput.txt from the model: the series of rulesim's files.
  if (picked !== null && await showCandidate(picked)) {
    for (const found of await differences(fileSeries, 5e-6)) check(false, `the rule of xinput.txt (candidate ${picked}) from the model against rulesim's files: ${found}`);
  }
  // Back to the simulated rule: rulesim's series, the titles of before.
  if (await choose('#daily-rule', 'simulated', 'simulated')) {
    for (const found of await differences(fileSeries, 0)) check(false, `the simulated rule chosen again: ${found}`);
    for (const id of ['levels-1', 'curves-1']) {
      const texts = await chartTexts(page, id);
      check(!texts.includes('candidate') && !texts.includes('The model\'s evaluation'), `#${id} of the simulated rule reads: ${texts}`);
    }
    const curvesNote = await page.$eval('#curves-rule', (el) => el.hidden);
    check(curvesNote, 'the rule-curve section still names a candidate for the simulated rule');
    const kept = await options();
    check([other, picked].every((p) => p === null || kept.includes('candidate-' + p)), '"Rule shown" keeps ' + kept.join());
  }
  return `candidates ${other} and ${picked} drawn from the page's model, the simulated rule's files again when chosen (${Date.now() - started} ms)`;
}

// A rule being edited follows in the daily charts while its anchor is
// dragged (refreshRuleOperation): once the pointer lets go, the charts show
// the last genes of the drag. Only where the page has the rule editor.
async function checkEditedRule(position) {
  await select(position);
  const edit = await page.$(`#selection button.edit-rule[data-position="${position}"]`);
  if (!edit) return;
  await edit.click();
  const handle = await page.waitForSelector('#editor-svg-1 .editor-handle:not(.fixed-level)', {timeout: 30000}).catch(() => null);
  if (!check(handle !== null, 'the rule editor shows no handle to drag')) return;
  await handle.scrollIntoViewIfNeeded();
  const box = await handle.boundingBox();
  const from = {x: box.x + box.width / 2, y: box.y + box.height / 2};
  // Two drags, many moves each: the first shows the edited rule, the others refresh it.
  for (const [dx, dy] of [[18, 12], [-30, -20]]) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + dx, from.y + dy, {steps: 20});
    await page.mouse.up();
    from.x += dx;
    from.y += dy;
  }
  const letGo = Date.now();
  // The charts out of sight follow once scrolled into sight.
  await page.$eval('#levels-1', (el) => el.scrollIntoView({block: 'center'}));
  const followed = await page.waitForFunction(() => {
    const genes = document.getElementById('editor-values').dataset.genes.split(' ').map(Number);
    const view = document.getElementById('levels-1').reportView;
    const rule = document.getElementById('daily-rule').value;
    if (!view || !rule.startsWith('edit-') || document.getElementById('daily').dataset.ruleShown !== rule) return false;
    const drawn = view.data('days')[0].v;
    const level = window.cascadeModel.simulate(genes).level[0];
    return drawn.length === level.length && drawn.every((v, i) => v === level[i]);
  }, null, {timeout: 30000, polling: 100}).then(() => true, () => false);
  check(followed, 'after the drags, the daily level chart does not show the edited rule\'s last genes');
  if (followed) console.log(`check_operation: the daily charts showed the dragged rule's last genes ${Date.now() - letGo} ms after the pointer let go (and the chart was scrolled into sight)`);
  await choose('#daily-rule', 'simulated', 'simulated');
}

async function checkWithoutModel() {
  const reason = await page.evaluate(() => window.cascadeModel.reason);
  if (withoutFiles) {
    // Without the model and rulesim's files the section is a note, as it always was.
    const daily = await page.$eval('#daily', (el) => ({chooser: el.querySelector('#daily-rule') !== null, text: el.innerText}));
    check(!daily.chooser && daily.text.includes('Not shown: none of the'), 'without the model and rulesim\'s files the daily section reads: ' + daily.text);
    return `without the model (${reason}) and rulesim's files the daily section is a note (${Date.now() - started} ms)`;
  }
  const options = await page.$$eval('#daily-rule option', (list) => list.map((o) => o.value));
  check(options.join() === 'simulated', 'without the model, "Rule shown" holds ' + options.join());
  const note = await page.$eval('#rule-note', (el) => el.textContent).catch(() => '');
  check(reason.length > 0 && note === reason, `without the model, the note beside "Rule shown" reads "${note}", not the reason "${reason}"`);
  const positions = await page.evaluate(() => JSON.parse(document.getElementById('report-data').textContent).candidates.position);
  await select(positions[0]);
  const buttons = await page.$$eval('button.show-operation', (list) => list.length);
  check(buttons === 0, `without the model, ${buttons} candidates have "Show its daily operation"`);
  for (const found of await differences(fileSeries, 0)) check(false, `without the model: ${found}`);
  return `without the model (${reason}) "Rule shown" holds the simulated rule alone and the charts draw rulesim's files (${Date.now() - started} ms)`;
}

finish(reportPath + ': ' + passed);
