// Checks the discovery section of a report in headless Chromium against the
// run folder's discovery.csv: for every candidate the file looks at, chosen
// in the section's selector, the box's limits in the table (dimension, lower
// and upper bound, quasi-p-value, kept or lifted) are the file's, in six
// significant digits; the summary names the candidate; both charts are drawn
// with their keys and with units on their axes; and with a second candidate
// to compare, the key names its box. No console error, page error or network
// request. Used by scripts/check_report_in_browser.sh --explorer.
//
//   node check_discovery.mjs REPORT_HTML RUN_FOLDER CHROMIUM USER_DATA_DIR
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {chartTexts, keyProblems, problemList} from './page_checks.mjs';

const [reportPath, runFolder, executablePath, userDataDir] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const {problems, check, finish} = problemList('check_discovery');


// discovery.csv: per candidate (by position, in the file's order) its limit
// rows as the file writes them.
function readDiscovery(file) {
  const candidates = new Map();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const cells = line.split(',');
    if (cells[0] === 'candidate' && cells[1] !== 'position') candidates.set(cells[1], []);
    if (cells[0] === 'limit' && cells[1] !== 'position') {
      candidates.get(cells[1]).push({column: cells[2], low: cells[3], high: cells[4], quasi_p: cells[5], kept: cells[6]});
    }
  }
  return candidates;
}

// Whether a bound shown on the page is the file's: "open" for an empty
// cell, else the file's number to six significant digits.
function sameBound(shown, written) {
  if (written === '') return shown === 'open';
  return shown === String(Number(Number(written).toPrecision(6)));
}

const file = readDiscovery(path.join(runFolder, 'discovery.csv'));
check(file.size > 0, 'discovery.csv looks at no candidate');
const {context, page} = await openOfflinePage({reportUrl, executablePath, userDataDir, viewport: {width: 1400, height: 1000}, problems});
try {
  await loadUntilDrawn(page, reportUrl, problems);
  const options = await page.$$eval('#discovery-candidate option', (os) => os.map((o) => [o.value, o.textContent]));
  check(options.length === file.size, `the selector offers ${options.length} candidates, discovery.csv looks at ${file.size}`);
  let limitsSeen = 0;
  for (const [value, text] of options) {
    const position = text.replace('candidate ', '');
    await page.selectOption('#discovery-candidate', value);
    await page.waitForFunction((p) => document.getElementById('discovery').dataset.shown === p + ' ', position, {timeout: 30000})
      .catch(() => problems.push(`candidate ${position}: the section never finished drawing`));
    const rows = await page.$$eval('#discovery-limits tbody tr[data-column]', (trs) => trs.map((tr) => {
      const cell = (f) => tr.querySelector(`td[data-field="${f}"]`).textContent;
      return {column: tr.dataset.column, lower: cell('lower'), upper: cell('upper'), unit: cell('unit'), quasi_p: cell('quasi_p'), kept: cell('kept')};
    }));
    const limits = file.get(position) || [];
    check(rows.length === limits.length, `candidate ${position}: the table lists ${rows.length} limits, discovery.csv ${limits.length}`);
    for (const limit of limits) {
      const row = rows.find((r) => r.column === limit.column);
      if (!check(row, `candidate ${position}: the table has no row for ${limit.column}`)) continue;
      ++limitsSeen;
      check(sameBound(row.lower, limit.low), `candidate ${position}, ${limit.column}: lower shown ${row.lower}, discovery.csv ${limit.low}`);
      check(sameBound(row.upper, limit.high), `candidate ${position}, ${limit.column}: upper shown ${row.upper}, discovery.csv ${limit.high}`);
      check(row.quasi_p === Number(limit.quasi_p).toPrecision(3), `candidate ${position}, ${limit.column}: quasi-p shown ${row.quasi_p}, discovery.csv ${limit.quasi_p}`);
      check(row.kept.startsWith(limit.kept), `candidate ${position}, ${limit.column}: kept shown "${row.kept}", discovery.csv ${limit.kept}`);
      check(row.unit !== '', `candidate ${position}, ${limit.column}: no unit shown`);
    }
    const summary = await page.$eval('#discovery-summary', (p) => p.textContent);
    check(summary.startsWith('Candidate ' + position + ' '), `candidate ${position}: the summary reads "${summary}"`);
    const trajectory = await chartTexts(page, 'discovery-trajectory');
    check(trajectory.includes('coverage') && trajectory.includes('(%)'), `candidate ${position}: the trajectory's axes read ${trajectory}`);
    const scatter = await chartTexts(page, 'discovery-records-chart');
    check(/\((m3\/s|days|years|× the record's own|as the market series)\)/.test(scatter), `candidate ${position}: the records chart's axes carry no unit: ${scatter}`);
    problems.push(...await keyProblems(page, ['discovery-trajectory', 'discovery-records-chart']));
  }
  check(limitsSeen > 0, 'no candidate of discovery.csv has a limit: the table was never checked');
  if (options.length > 1 && await page.$('#discovery-compare')) {
    await page.selectOption('#discovery-candidate', options[0][0]);
    await page.selectOption('#discovery-compare', options[1][0]);
    const state = options[0][1].replace('candidate ', '') + ' ' + options[1][1].replace('candidate ', '');
    await page.waitForFunction((s) => document.getElementById('discovery').dataset.shown === s, state, {timeout: 30000})
      .catch(() => problems.push('the comparison of two boxes never finished drawing'));
    const key = await page.$eval('.key[data-for="discovery-records-chart"]', (k) => k.textContent);
    check(key.includes('the box of ' + options[1][1]), `the key of the compared boxes reads ${key}`);
  }
} finally {
  await context.close();
}

finish(reportPath + ': discovery section as in discovery.csv');
