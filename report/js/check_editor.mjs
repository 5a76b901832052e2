// Drives the rule editor of a report ("Reshape a rule") in headless Chromium
// as a user would, and checks it against the page's model and rulesim:
//   - "Edit this rule" on a candidate selected in the explorer starts an edit
//     of it, whose values are the model's for the candidate's genes;
//   - an anchor dragged with the mouse (pointer events on its handle) moves
//     in day and level, stays under the pointer, and changes only its level
//     gene and day gene; the values shown (the three weighted values and each
//     scenario's unweighted results) change and equal cascadeModel's
//     evaluation of the new genes, with their differences to the candidate;
//   - the edited rule appears on the front plots with its differences (not
//     on a robust search's, whose values are measures over records), and
//     in the daily operation once that is scrolled into sight;
//   - "Save xinput.txt" downloads the rule's exact genes, and rulesim
//     --summary on them, in a copy of the run folder, gives exactly the
//     values the page shows (its 17-digit and six-decimal texts);
//   - Undo steps back one move, Ctrl+Z another, back to the candidate's
//     values and genes; "New edit" keeps the edited rule in the list with its
//     values, and "Continue editing" takes it up again;
//   - with WebAssembly deleted by an init script, and in a page written
//     without the model (--absent), the section holds only the note of why
//     (cascadeModel.reason, report.model.note) and no editor, and the rest of
//     the page draws;
//   - no console error, page error or network request.
// A page without the model (report.model.state "absent") skips the editor's
// part with one line. With --screenshot, the section in use is written as a
// PNG (the README's is docs/editor.png).
// Used by scripts/check_report_in_browser.sh --explorer.
//
//   node check_editor.mjs REPORT_HTML RUN_FOLDER RULESIM CHROMIUM USER_DATA_DIR [--absent PAGE] [--screenshot PNG]
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {longNumbersShown, problemList, unweightedWordProblems} from './page_checks.mjs';

const require = createRequire(import.meta.url);
const RuleLogic = require('../rule_logic.js');

const [reportPath, runFolder, rulesimPath, executablePath, userDataDir, ...options] = process.argv.slice(2);
const optionValue = (name) => (options.includes(name) ? options[options.indexOf(name) + 1] : null);
const absentPage = optionValue('--absent');
const screenshotPath = optionValue('--screenshot');
const rulesim = path.resolve(rulesimPath);
const {problems, check, finish} = problemList('check_editor');
const started = Date.now();
const VIEWPORT = {width: 1440, height: 1000};

function pagePayload(file) {
  const text = readFileSync(file, 'utf8');
  return JSON.parse(/<script type="application\/json" id="report-data">([\s\S]*?)<\/script>/.exec(text)[1]);
}

// rulesim --summary on `text` as xinput.txt, in a copy of the run folder:
// the f-line's six-decimal texts, the 17-digit texts and the unweighted rates.
function rulesimSummary(text) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'check_editor-'));
  try {
    // cp, not fs.cpSync: the summary files' names are not UTF-8.
    const copy = spawnSync('cp', ['-r', runFolder + '/.', folder], {encoding: 'utf8'});
    if (copy.status !== 0) throw new Error('cannot copy the run folder: ' + (copy.error ? copy.error.message : copy.stderr.trim()));
    writeFileSync(path.join(folder, 'xinput.txt'), text);
    const run = spawnSync(rulesim, ['--summary'], {cwd: folder, encoding: 'utf8'});
    if (run.status !== 0) throw new Error('rulesim --summary failed: ' + (run.error ? run.error.message : run.stderr.trim()));
    const shown = /f1\(x\)=(\S+) f2\(x\)=(\S+) f3\(x\)=(\S+)/.exec(run.stdout);
    const exact = /Exact values: f1 (\S+) f2 (\S+) f3 (\S+)/.exec(run.stdout);
    const rates = /guarantee rate (\S+) %.*spill rate (\S+) %/.exec(run.stdout);
    if (!shown || !exact || !rates) throw new Error('rulesim --summary printed no values: ' + run.stdout);
    return {shown: shown.slice(1, 4), exact: exact.slice(1, 4), guarantee: rates[1], spill: rates[2]};
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// What the editor shows now: the rule's genes, its values, its candidate's
// and the differences (the doubles the cells carry and the texts shown), and
// each scenario's results.
function editorState() {
  const table = document.getElementById('editor-values');
  const cells = (rule) => ['f1', 'f2', 'f3'].map((f) => table.querySelector(`td[data-field="${f}"][data-rule="${rule}"]`));
  const scenarios = [...document.querySelectorAll('#editor-scenarios tbody tr')].map((tr) => {
    const cell = (field, rule) => tr.querySelector(`td[data-field="${field}"][data-rule="${rule}"]`);
    return Object.fromEntries(['revenue', 'guarantee', 'spill'].flatMap((f) => [
      [f, Number(cell(f, 'edit').dataset.value)], [f + 'Text', cell(f, 'edit').textContent],
      [f + 'Difference', Number(cell(f, 'difference').dataset.value)]]));
  });
  return {
    edit: Number(table.dataset.edit),
    origin: Number(table.dataset.origin),
    genes: table.dataset.genes.split(' ').map(Number),
    values: cells('edit').map((td) => Number(td.dataset.value)),
    texts: cells('edit').map((td) => td.textContent),
    originValues: cells('origin').map((td) => Number(td.dataset.value)),
    differences: cells('difference').map((td) => Number(td.dataset.value)),
    scenarios,
    evaluations: Number(document.getElementById('editor').dataset.evaluations),
    status: document.getElementById('editor-status').textContent,
    undo: !document.getElementById('editor-undo').disabled,
  };
}

// The model's own values and per-scenario results of `genes`, in the page.
function modelDetails(genes) {
  return window.cascadeModel.details(genes);
}

function sameGenes(a, b) {
  return a.length === b.length && a.every((g, i) => Object.is(g, b[i]));
}

// The values shown against the model's details of the shown genes: equal to
// the last bit, the differences the shown values less the candidate's.
async function checkShownValues(page, state, what) {
  const details = await page.evaluate(modelDetails, state.genes);
  check(state.values.every((v, k) => Object.is(v, details.values[k])),
    `${what}: the page shows ${state.values.join(' ')}, cascadeModel gives ${details.values.join(' ')} for its genes`);
  check(state.differences.every((d, k) => Object.is(d, state.values[k] - state.originValues[k])),
    `${what}: the differences ${state.differences.join(' ')} are not the values less the candidate's`);
  check(state.scenarios.length === details.scenarios.length, `${what}: ${state.scenarios.length} scenario rows, the model has ${details.scenarios.length}`);
  state.scenarios.forEach((s, k) => {
    for (const f of ['revenue', 'guarantee', 'spill']) {
      check(Object.is(s[f], details.scenarios[k][f]), `${what}: scenario ${k + 1} ${f} shown ${s[f]}, cascadeModel ${details.scenarios[k][f]}`);
    }
  });
  return details;
}

// The handles of reservoir r: where each is, its curve and anchor, and its
// level and day as drawn.
function handlesOf(r) {
  return [...document.querySelectorAll(`#editor-svg-${r} .editor-handle`)].map((el) => {
    const box = el.getBoundingClientRect();
    return {
      curve: Number(el.dataset.curve), anchor: Number(el.dataset.anchor), fixedLevel: el.classList.contains('fixed-level'),
      day: Number(el.dataset.day), level: Number(el.dataset.level), x: box.x + box.width / 2, y: box.y + box.height / 2,
    };
  });
}

// The free anchor of reservoir 1 with the widest room in day, of curves 1
// to 3 (the levels reached, where a move changes the operation), and where
// a drag of 24 px sideways and 20 px up or down toward the middle of its
// ranges takes the pointer.
function chosenDrag(handles, genes, table) {
  const free = handles.filter((h) => !h.fixedLevel && h.curve < 4).map((h) => {
    const range = RuleLogic.anchorRange(genes, table, 1, h.curve, h.anchor);
    return {...h, range, room: range.day[1] - range.day[0]};
  }).sort((a, b) => b.room - a.room);
  const h = free[0];
  const dx = h.day < (h.range.day[0] + h.range.day[1]) / 2 ? 24 : -24;
  const dy = h.level < (h.range.level[0] + h.range.level[1]) / 2 ? -20 : 20;
  return {handle: h, from: {x: h.x, y: h.y}, to: {x: h.x + dx, y: h.y + dy}};
}

// The drag planned on reservoir 1's chart, scrolled into the middle of the screen.
async function plannedDrag(page, genes, table) {
  await page.$eval('#editor-chart-1', (el) => el.scrollIntoView({block: 'center'}));
  return chosenDrag(await page.evaluate(handlesOf, 1), genes, table);
}

async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, {steps: 10});
  await page.mouse.up();
}

// Waits until the editor shows other genes than `before`, or evaluated again.
async function settled(page, before) {
  await page.waitForFunction((count) => Number(document.getElementById('editor').dataset.evaluations) > count,
    before.evaluations, {timeout: 30000}).catch(() => {});
  return page.evaluate(editorState);
}

// The drag of one anchor: the anchor under the pointer, only its two genes
// changed, the values those of the model.
async function checkDrag(page, before, plan, table) {
  await drag(page, plan.from, plan.to);
  const after = await settled(page, before);
  const h = plan.handle;
  const was = RuleLogic.decodeAnchors(before.genes, table);
  const now = RuleLogic.decodeAnchors(after.genes, table);
  const moved = now[1][h.curve - 1].anchors[h.anchor];
  const old = was[1][h.curve - 1].anchors[h.anchor];
  check(moved.day !== old.day && moved.level !== old.level,
    `the drag of reservoir 1's curve ${h.curve} point ${h.anchor + 1} left it at day ${moved.day}, ${moved.level} m (from day ${old.day}, ${old.level} m)`);
  check(Math.sign(moved.day - old.day) === Math.sign(plan.to.x - plan.from.x) && Math.sign(moved.level - old.level) === Math.sign(plan.from.y - plan.to.y),
    `the point moved to day ${moved.day}, ${moved.level} m: not the way the pointer went`);
  const changed = after.genes.map((g, i) => (Object.is(g, before.genes[i]) ? -1 : i)).filter((i) => i >= 0);
  check(changed.every((i) => i === old.levelGene || i === old.dayGene) && changed.length === 2,
    `the drag changed genes ${changed.join(', ')}, not the point's level gene ${old.levelGene} and day gene ${old.dayGene}`);
  const drawn = (await page.evaluate(handlesOf, 1)).find((x) => x.curve === h.curve && x.anchor === h.anchor);
  check(drawn.day === moved.day && drawn.level === moved.level, `the handle says day ${drawn.day}, ${drawn.level} m; its genes day ${moved.day}, ${moved.level} m`);
  // Under the pointer: within a day's width sideways (days are whole) and a pixel up or down.
  const clamped = moved.day === h.range.day[0] || moved.day === h.range.day[1];
  if (!clamped) {
    check(Math.abs(drawn.x - plan.to.x) <= 1.5 && Math.abs(drawn.y - plan.to.y) <= 1,
      `the handle is drawn at (${drawn.x}, ${drawn.y}), the pointer let go of it at (${plan.to.x}, ${plan.to.y})`);
  }
  check(after.values.some((v, k) => v !== before.values[k]), 'the values did not change with the drag: ' + after.values.join(' '));
  await checkShownValues(page, after, 'after the drag');
  return after;
}

async function checkEditor(page, payload) {
  const table = payload.model.genes;
  const modelState = await page.waitForFunction(() => ['on', 'off'].includes(document.getElementById('editor').dataset.model) &&
    document.getElementById('editor').dataset.model, null, {timeout: 60000}).then((h) => h.jsonValue(), () => 'never settled');
  if (!check(modelState === 'on', `the editor is "${modelState}": ` + await page.$eval('#editor', (el) => el.innerText))) return;
  const honest = await page.$eval('#editor-honest', (p) => p.textContent);
  check(honest.includes('model\'s evaluation in this page') && honest.includes('data set and description') && honest.includes('not a result of the search'),
    'the editor does not say what an edited rule\'s values are: ' + honest);

  // Start from a candidate other than the rule of xinput.txt (the editor's first).
  const index = payload.candidates.position.length - 1;
  const position = payload.candidates.position[index];
  await page.click(`#candidate-table tr[data-position="${position}"]`);
  await page.waitForSelector(`button.edit-rule[data-position="${position}"]`, {timeout: 30000});
  await page.click(`button.edit-rule[data-position="${position}"]`);
  await page.waitForFunction((p) => Number(document.getElementById('editor-values').dataset.origin) === p, position, {timeout: 30000});
  const origin = await page.evaluate(editorState);
  const candidateGenes = payload.candidates.genes[index].trim().split(/\s+/).map(Number);
  check(sameGenes(origin.genes, candidateGenes), `the edit of candidate ${position} starts from other genes`);
  const originDetails = await checkShownValues(page, origin, `candidate ${position}, not yet moved`);
  check(origin.originValues.every((v, k) => Object.is(v, originDetails.values[k])), `candidate ${position}'s values in the editor are not the model's`);
  check(!origin.undo, 'Undo is offered before any move');

  // Drag one point of reservoir 1.
  const plan = await plannedDrag(page, origin.genes, table);
  const first = await checkDrag(page, origin, plan, table);
  check(first.undo && first.status.includes('1 move'), 'after one drag the editor says: ' + first.status);

  // The edited rule on the front plots, with its differences.
  const onFront = payload.search ? null : await page.waitForFunction((id) => {
    const rows = document.getElementById('front-scatter').reportView.data('edits');
    return rows.length === 1 && rows[0].edit === id && rows[0];
  }, first.edit, {timeout: 10000}).then((h) => h.jsonValue(), () => null);
  if (!payload.search && check(onFront !== null, 'the edited rule is not on the front plot')) {
    check(onFront.revenue === first.values[0] && onFront.guarantee === first.values[1] && onFront.spill === first.values[2],
      `the front plot draws the edited rule at ${onFront.revenue}, ${onFront.guarantee}, ${onFront.spill}`);
    const text = (d) => (d > 0 ? '+' : d < 0 ? '−' : '±') + Math.abs(d).toFixed(6);
    check(onFront.d_revenue === text(first.differences[0]) && onFront.d_spill === text(first.differences[2]),
      `the front plot's tooltip differences ${onFront.d_revenue}, ${onFront.d_spill} are not the editor's`);
    const key = await page.$eval('.key[data-for="front-scatter"]', (el) => el.innerText);
    check(key.includes('edited rules'), 'the front plot\'s key does not name the edited rules: ' + key);
  }
  if (payload.search) {
    // A robust search's front is of measures over its records: no layer of edited rules there, and the editor says why.
    const drawn = await page.evaluate(() => {
      try {
        return document.getElementById('front-scatter').reportView.data('edits').length;
      } catch (error) {
        return 0;
      }
    });
    check(drawn === 0, `a robust search's front plot draws ${drawn} edited rules`);
    check(await page.$('#editor-not-on-front') !== null, 'the editor does not say why edited rules are not on a robust search\'s front');
  }
  // The daily operation shows the edited rule once it is in sight.
  if (await page.$('#daily-rule')) {
    await page.$eval('#daily', (el) => el.scrollIntoView({block: 'start'}));
    const shown = () => document.getElementById('daily-rule').selectedOptions[0].textContent;
    const daily = await page.waitForFunction((name) => document.getElementById('daily-rule').selectedOptions[0].textContent.includes(name),
      'Edited rule ' + first.edit, {timeout: 30000}).then(() => null, () => page.evaluate(shown));
    check(daily === null, 'the daily operation does not show the edited rule: ' + daily);
  }

  // xinput.txt saved from the page: its exact genes, and rulesim's values.
  const [download] = await Promise.all([page.waitForEvent('download', {timeout: 30000}), page.click('#editor-save')]);
  check(download.suggestedFilename() === 'xinput.txt', 'the rule is saved as ' + download.suggestedFilename());
  const saved = readFileSync(await download.path(), 'utf8');
  check(saved === RuleLogic.xinputText(first.genes), 'the saved xinput.txt is not the rule\'s genes, one a line');
  check(sameGenes(saved.trim().split('\n').map(Number), first.genes), 'the saved genes do not read back as the rule\'s');
  const summary = rulesimSummary(saved);
  check(summary.exact.every((text, k) => Number(text) === first.values[k]),
    `rulesim --summary gives ${summary.exact.join(' ')}, the page shows ${first.values.join(' ')}`);
  check(summary.shown.join(' ') === first.texts.join(' '), `rulesim's f-line ${summary.shown.join(' ')}, the page shows ${first.texts.join(' ')}`);
  check(summary.guarantee === first.scenarios[0].guaranteeText && summary.spill === first.scenarios[0].spillText,
    `rulesim's unweighted rates ${summary.guarantee}, ${summary.spill}; the page shows ${first.scenarios[0].guaranteeText}, ${first.scenarios[0].spillText}`);

  if (screenshotPath) {
    const section = await page.$('#editor');
    await page.evaluate(() => { document.querySelector('nav').style.position = 'static'; });
    await section.scrollIntoViewIfNeeded();
    const h = (await page.evaluate(handlesOf, 1)).find((x) => x.curve === plan.handle.curve && x.anchor === plan.handle.anchor);
    await page.mouse.move(h.x, h.y);
    await section.screenshot({path: screenshotPath});
    await page.evaluate(() => { document.querySelector('nav').style.position = ''; });
  }

  // A second move, undone by the button, then the first by Ctrl+Z.
  const second = await checkDrag(page, first, await plannedDrag(page, first.genes, table), table);
  await page.click('#editor-undo');
  const undone = await settled(page, second);
  check(sameGenes(undone.genes, first.genes) && undone.values.every((v, k) => Object.is(v, first.values[k])),
    `Undo gives ${undone.values.join(' ')}, the rule before the second move had ${first.values.join(' ')}`);
  await page.$eval('#editor-chart-1', (el) => el.scrollIntoView({block: 'center'}));
  await page.keyboard.press('Control+z');
  const back = await settled(page, undone);
  check(sameGenes(back.genes, origin.genes) && back.values.every((v, k) => Object.is(v, origin.originValues[k])),
    `Ctrl+Z gives ${back.values.join(' ')}, candidate ${position} has ${origin.originValues.join(' ')}`);
  check(!back.undo && back.differences.every((d) => d === 0), 'back at the candidate, Undo is still offered or differences remain');

  // Several edited rules side by side: the moved one kept, another started.
  const kept = await checkDrag(page, back, await plannedDrag(page, back.genes, table), table);
  await page.click('#editor-new');
  await page.waitForFunction((id) => Number(document.getElementById('editor-values').dataset.edit) !== id, kept.edit, {timeout: 10000});
  const fresh = await page.evaluate(editorState);
  check(sameGenes(fresh.genes, origin.genes), '"New edit" does not start again from the candidate');
  const list = await page.$$eval('#editor-list tbody tr', (rows) => rows.map((tr) => ({
    edit: Number(tr.dataset.edit), values: [...tr.querySelectorAll('td[data-field]')].map((td) => Number(td.dataset.value)),
  })));
  const row = list.find((r) => r.edit === kept.edit);
  check(list.length === 2 && row && row.values.every((v, k) => v === kept.values[k]),
    `the list of edited rules holds ${JSON.stringify(list)}; edited rule ${kept.edit} has ${kept.values.join(' ')}`);
  await page.click(`button.editor-continue[data-edit="${kept.edit}"]`);
  const again = await page.evaluate(editorState);
  check(again.edit === kept.edit && sameGenes(again.genes, kept.genes), `"Continue editing" shows edited rule ${again.edit}, not ${kept.edit}`);

  const long = await longNumbersShown(page);
  check(long.length === 0, 'numbers with 14 or more digits in the page text: ' + long.join(', '));
  problems.push(...await unweightedWordProblems(page));
  const timing = await page.$eval('#editor-timing', (p) => p.textContent);
  console.log('check_editor: ' + timing);
}

// A page that cannot use its model: the section holds the note of why and
// nothing of the editor, and the rest of the page draws.
async function checkWithoutEditor(file, what, setUp) {
  const url = reportUrlOf(file);
  const {context, page} = await openOfflinePage({reportUrl: url, executablePath, userDataDir, viewport: VIEWPORT, problems});
  try {
    if (setUp) await setUp(context);
    await loadUntilDrawn(page, url, problems, 120000);
    const reason = await page.evaluate(() => window.cascadeModel.ready.then(() => null, () => window.cascadeModel.reason));
    if (!check(reason, `${what}: cascadeModel.ready resolved`)) return;
    const section = await page.waitForFunction(() => {
      const s = document.getElementById('editor');
      return s.dataset.model === 'off' || !s.dataset.model ? {
        note: document.getElementById('editor-note').textContent, text: s.innerText,
        editor: Boolean(s.querySelector('svg, select, button, #editor-app')),
      } : null;
    }, null, {timeout: 30000}).then((h) => h.jsonValue(), () => null);
    if (!check(section !== null, `${what}: the editor section never said it is off`)) return;
    check(section.note === reason, `${what}: the section's note reads "${section.note}", cascadeModel.reason "${reason}"`);
    check(!section.editor, `${what}: the section holds parts of the editor`);
    check(section.text.replace('Reshape a rule', '').trim() === reason, `${what}: the section says more than the note: ${section.text}`);
    const rows = await page.$$eval('#candidate-table tbody tr', (trs) => trs.length);
    if (!check(rows > 0, `${what}: the explorer's table is empty`)) return reason;
    await page.click('#candidate-table tbody tr');
    await page.waitForFunction(() => /^\d+$/.test(document.getElementById('selection').dataset.curves || ''), null, {timeout: 30000});
    check(await page.$$eval('button.edit-rule', (b) => b.length) === 0, `${what}: a selected candidate offers "Edit this rule"`);
    // Drawn, or (without rulesim's files) a note in the chart's place, or,
    // on a page without the model, in the place of the section's charts.
    const drawn = await page.evaluate(() => [['front-scatter', 'front'], ['levels-1', 'daily'], ['curves-1', 'rule-curves']]
      .filter(([id, section]) => {
        const element = document.getElementById(id);
        if (id === 'front-scatter') return element && element.reportView;
        if (!element) return document.querySelector('#' + section + ' .note') !== null;
        return element.reportView || element.querySelector('.note');
      }).map(([id]) => id));
    check(drawn.length === 3, `${what}: of the front, daily and curve charts only ${drawn.join(', ')} are drawn`);
    return reason;
  } finally {
    await context.close();
  }
}

const payload = pagePayload(reportPath);
const state = payload.model ? payload.model.state : 'absent';
let passed = '';
if (state === 'absent') {
  console.log(`check_editor: the editor's part skipped: ${path.basename(reportPath)} carries no model (report.model.state is "absent")`);
} else {
  const reportUrl = reportUrlOf(reportPath);
  const {context, page} = await openOfflinePage({reportUrl, executablePath, userDataDir, viewport: VIEWPORT, acceptDownloads: true, problems});
  try {
    await loadUntilDrawn(page, reportUrl, problems, 120000);
    await checkEditor(page, payload);
  } finally {
    await context.close();
  }
  passed = 'a dragged anchor\'s values equal the model\'s and rulesim\'s for the saved xinput.txt, undo restores the candidate; ';
}
const off = await checkWithoutEditor(reportPath, 'WebAssembly switched off',
  (context) => context.addInitScript(() => { delete window.WebAssembly; }));
// A page that carries its model says WebAssembly is off; one without it says
// why it has none, whatever the browser.
const carried = payload.model.state === 'on';
check(!off || (carried ? off.includes('WebAssembly') : off === payload.model.note),
  'with WebAssembly switched off the note does not say so: ' + off);
if (absentPage) {
  const note = pagePayload(absentPage).model.note;
  const absent = await checkWithoutEditor(absentPage, 'a page without the model');
  check(absent === note, `a page without the model: the note reads "${absent}", report.model.note "${note}"`);
}
finish(passed + 'without WebAssembly' + (absentPage ? ' and without the model' : '') + ' only the note shows and the page draws (' + (Date.now() - started) + ' ms)');
