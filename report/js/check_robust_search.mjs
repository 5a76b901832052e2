// Checks the page of a robust search's run folder (ruleopt --records N) in
// headless Chromium: the front plots' axes, the explorer's parallel axes and
// table name the measures the search ranked by, as its exact file names them
// ("# objectives:", "# records:"), and no longer the weighted values; the
// front section says which records the front was searched on; and the
// robustness section labels robustness.csv by its "# sample:" line
// (in-sample, partly in-sample, or out-of-sample without one). Used by
// scripts/check_report_in_browser.sh --explorer.
//
//   node check_robust_search.mjs REPORT_HTML RUN_FOLDER CHROMIUM USER_DATA_DIR
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {chartTexts, problemList} from './page_checks.mjs';

const [reportPath, runFolder, executablePath, userDataDir] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const {problems, check, finish} = problemList('check_robust_search');


// The "# key: value" lines of a file.
function notes(file) {
  const found = new Map();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const note = /^# ([a-z ]+): (.*)$/.exec(line);
    if (note) found.set(note[1], note[2]);
  }
  return found;
}

// "p10_revenue" over 20 records as the page should name it, worked out here
// from the column's name.
const VALUE_WORDS = {revenue: 'revenue', guarantee: 'guarantee rate', spill: 'spill rate'};
function measureWords(measure, records) {
  const over = records + (records === '1' ? ' record' : ' records');
  if (measure === 'share_meeting') return 'share of the ' + over + ' meeting the thresholds';
  const [, kind, value] = /^([a-z0-9_]+)_(revenue|guarantee|spill)$/.exec(measure);
  if (kind === 'historical') return VALUE_WORDS[value] + ' on the historical record';
  return kind + ' ' + VALUE_WORDS[value] + ' over ' + over;
}

const exact = notes(path.join(runFolder, 'My_NSGA2.exact.csv'));
const records = exact.get('records');
const names = (exact.get('objectives') || '').split(',').map((m, k) => 'f' + (k + 1) + ': ' + measureWords(m, records));
check(names.length === 3, 'the exact file names no three measures: ' + exact.get('objectives'));
const sample = notes(path.join(runFolder, 'robustness.csv')).get('sample') || 'out-of-sample (fresh records)';

const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 900}, problems,
});
try {
  await loadUntilDrawn(page, reportUrl, problems, 120000);
  for (const id of ['front-scatter', 'front-pairs']) {
    const texts = await chartTexts(page, id);
    for (const name of names) check(texts.includes(name), `${id} does not name "${name}": ${texts}`);
    check(!texts.includes('weighted revenue'), `${id} still names the weighted revenue: ${texts}`);
  }
  const axes = await page.$eval('#parcoords', (el) => JSON.parse(el.dataset.axes));
  check(JSON.stringify(axes.slice(0, 3).map((a) => a.label)) === JSON.stringify(names),
    'the parallel axes are ' + axes.slice(0, 3).map((a) => a.label).join(', '));
  const table = await page.$eval('#explorer', (el) => el.innerText);
  for (const name of names) check(table.includes(name), `the explorer does not name "${name}"`);
  const note = await page.$eval('#note-robust-search', (el) => el.innerText).catch(() => '');
  check(note.includes(`searched on ${records} synthetic inflow records`), 'the front note says: ' + note);
  const label = await page.$eval('#robustness-sample strong', (el) => el.innerText).catch(() => '');
  check(label === sample, `robustness.csv is labelled "${label}", its sample line says "${sample}"`);
  const visible = await page.$eval('#robustness-sample', (el) => el.getBoundingClientRect().height > 0).catch(() => false);
  check(visible, 'the sample label is not shown');
} finally {
  await context.close();
}

finish(`${reportPath}: the measures name the front's axes; robustness.csv shown as ${sample}`);
