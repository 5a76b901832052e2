// Opens a report page in headless Chromium, fails on any console error, page
// error or network request, waits until every chart is drawn, and checks what
// a reader sees: every chart of several series or line styles has a key that
// names them, no number shows more than six decimals' worth of digits, the
// daily charts redraw for another scenario, for one reservoir (its level and
// release alone, with its own series) and for one operating year. Writes a
// screenshot. Used by scripts/check_report_in_browser.sh.
//
//   node check_report.mjs REPORT_HTML SCREENSHOT_PNG CHROMIUM USER_DATA_DIR
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {CHART_KEYS, chartTexts, keyProblems, longNumbersShown, shortDashSamples, unweightedWordProblems} from './page_checks.mjs';

const [reportPath, screenshotPath, executablePath, userDataDir] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const problems = [];

const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 900}, problems,
});

try {
  await loadUntilDrawn(page, reportUrl, problems);

  // Every chart box holds a drawing or a note saying what is missing.
  const empty = await page.evaluate(() => [...document.querySelectorAll('.chart')]
    .filter((el) => !el.querySelector('canvas, svg, .note')).map((el) => el.id));
  for (const id of empty) problems.push('chart #' + id + ' is empty');

  problems.push(...await keyProblems(page, Object.keys(CHART_KEYS)));
  problems.push(...await shortDashSamples(page, Object.keys(CHART_KEYS)));
  problems.push(...await unweightedWordProblems(page));
  if (await page.$('#front-scatter canvas')) {
    const axes = await chartTexts(page, 'front-scatter');
    for (const words of ['f1: weighted revenue', 'f2: weighted guarantee rate', 'weights sum to']) {
      if (!axes.includes(words)) problems.push(`the front plot's axes do not say "${words}": ${axes}`);
    }
  }
  const long = await longNumbersShown(page);
  if (long.length) problems.push('numbers with 14 or more digits in the page text: ' + long.join(', '));

  if (await page.$('#scenario')) await checkDaily(page);
  // Pointing into a daily chart shows the tooltip of the nearest day.
  const output = await page.$('#output canvas');
  if (output) {
    await output.scrollIntoViewIfNeeded();
    const box = await output.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.move(box.x + box.width / 2 + 5, box.y + box.height / 2);
    const tip = await page.waitForFunction(() => (document.querySelector('#vg-tooltip-element.visible')?.textContent ?? '').includes('Total output'),
      null, {timeout: 10000}).then(() => true, () => false);
    if (!tip) problems.push('no tooltip over the daily output chart');
    await page.mouse.move(0, 0);
  }
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({path: screenshotPath, fullPage: true});
} finally {
  await context.close();
}

// Chooses in the daily section's selectors and waits until the charts show it
// (<section id="daily" data-shown> names what they show once drawn).
async function chooseDaily(page, selector, value) {
  await page.selectOption(selector, value);
  const wanted = await page.evaluate(() => 'scenario ' + document.getElementById('scenario').value +
    ', reservoir ' + document.getElementById('daily-reservoir').value + ', year ' + document.getElementById('daily-year').value);
  const shown = await page.waitForFunction((w) => document.getElementById('daily').dataset.shown === w, wanted, {timeout: 60000})
    .then(() => true, () => false);
  if (!shown) problems.push(`daily charts: never drawn for ${wanted}`);
  return shown;
}

// The daily level and release charts that are drawn and visible, each with
// whether its series is the embedded one of reservoir r over the year's days.
function visibleReservoirCharts(expect) {
  const report = JSON.parse(document.getElementById('report-data').textContent);
  const scenario = report.scenarios[Number(document.getElementById('scenario').value) - 1];
  const visible = [...document.querySelectorAll('.daily-reservoir .chart')].filter((el) => el.offsetParent !== null);
  return visible.map((el) => {
    // A note in the chart's place (a file not found) draws nothing to compare.
    if (el.querySelector('.note')) return {id: el.id, same: true, days: 0};
    const [kind, r] = el.id.split('-');
    const index = (kind === 'levels' ? scenario.level : scenario.release)[Number(r) - 1];
    const drawn = el.reportView ? el.reportView.data('days')[0] : null;
    const values = report.series[index].slice(expect.from, expect.to);
    const same = drawn !== null && drawn.v.length === values.length && drawn.v.every((v, i) => v === values[i]) &&
      drawn.s[0] === expect.from;
    return {id: el.id, same: same, days: drawn ? drawn.v.length : 0};
  });
}

async function checkDaily(page) {
  // Another scenario redraws the daily charts.
  const scenarios = await page.$$eval('#scenario option', (options) => options.map((o) => o.value));
  if (scenarios.length > 1) {
    await chooseDaily(page, '#scenario', scenarios[1]);
    await chooseDaily(page, '#scenario', scenarios[0]);
  }
  const days = await page.evaluate(() => JSON.parse(document.getElementById('report-data').textContent).constants.days);
  // Reservoir 2 alone: its level and release charts, nothing of the others.
  if (await chooseDaily(page, '#daily-reservoir', '2')) {
    const charts = await page.evaluate(visibleReservoirCharts, {from: 0, to: days});
    const ids = charts.map((c) => c.id).join(',');
    if (ids !== 'levels-2,release-2') problems.push('reservoir 2 chosen: the daily charts shown are ' + ids);
    for (const c of charts.filter((c) => !c.same)) problems.push(`reservoir 2 chosen: #${c.id} does not draw reservoir 2's series`);
    problems.push(...await keyProblems(page, ['levels-2']));
  }
  // One operating year: 1 May 2009 to 30 April 2010, 365 days.
  if (await chooseDaily(page, '#daily-year', '2009-10')) {
    const charts = await page.evaluate(visibleReservoirCharts, {from: 365, to: 730});
    for (const c of charts.filter((c) => !c.same)) problems.push(`year 2009-10 chosen: #${c.id} draws ${c.days} days, not those of the year`);
  }
  // Reservoir 3's level never moves: its chart says so.
  if (await chooseDaily(page, '#daily-reservoir', '3')) {
    const flat = await page.evaluate(() => {
      const report = JSON.parse(document.getElementById('report-data').textContent);
      const scenario = report.scenarios[Number(document.getElementById('scenario').value) - 1];
      if (scenario.level === null) return false;
      const levels = report.series[scenario.level[2]].slice(365, 730);
      return levels.every((v) => v === levels[0]);
    });
    const texts = await chartTexts(page, 'levels-3');
    if (flat && !texts.includes('constant at')) problems.push("reservoir 3's level is constant but its chart does not say so: " + texts);
  }
  await chooseDaily(page, '#daily-reservoir', 'all');
  await chooseDaily(page, '#daily-year', 'all');
}

if (problems.length > 0) {
  for (const problem of problems) console.error('check_report_in_browser: ' + problem);
  process.exit(1);
}
console.log('check_report_in_browser: ' + reportPath + ' rendered without errors; screenshot ' + screenshotPath);
