// Opens a report page in headless Chromium, fails on any console error, page
// error or network request, waits until every chart is drawn, switches the
// scenario once, and writes a screenshot. Used by scripts/check_report_in_browser.sh.
//
//   node check_report.mjs REPORT_HTML SCREENSHOT_PNG CHROMIUM USER_DATA_DIR
import {openOfflinePage, reportUrlOf} from './offline_page.mjs';

const [reportPath, screenshotPath, executablePath, userDataDir] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const problems = [];

const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 900}, problems,
});

try {
  await page.goto(reportUrl, {waitUntil: 'load'});
  // The page marks <body data-charts> "ready" once every chart is drawn, or "failed".
  const state = await page.waitForFunction(() => document.body.dataset.charts, null, {timeout: 60000})
    .then((handle) => handle.jsonValue(), () => 'never finished');
  if (state !== 'ready') problems.push('charts: ' + state);

  // Every chart box holds a drawing or a note saying what is missing.
  const empty = await page.evaluate(() => [...document.querySelectorAll('.chart')]
    .filter((el) => !el.querySelector('canvas, svg, .note')).map((el) => el.id));
  for (const id of empty) problems.push('chart #' + id + ' is empty');

  // Another scenario redraws the daily charts.
  const scenarios = await page.$$eval('#scenario option', (options) => options.map((o) => o.value));
  if (scenarios.length > 1) {
    await page.selectOption('#scenario', scenarios[1]);
    await page.waitForTimeout(1500);
    await page.selectOption('#scenario', scenarios[0]);
    await page.waitForTimeout(1500);
  }
  // Pointing into a daily chart shows the tooltip of the nearest day.
  const output = await page.$('#output canvas');
  if (output) {
    await output.scrollIntoViewIfNeeded();
    const box = await output.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.move(box.x + box.width / 2 + 5, box.y + box.height / 2);
    await page.waitForTimeout(500);
    const tip = await page.evaluate(() => document.querySelector('#vg-tooltip-element.visible')?.textContent ?? '');
    if (!tip.includes('Total output')) problems.push('no tooltip over the daily output chart');
    await page.mouse.move(0, 0);
  }
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({path: screenshotPath, fullPage: true});
} finally {
  await context.close();
}

if (problems.length > 0) {
  for (const problem of problems) console.error('check_report_in_browser: ' + problem);
  process.exit(1);
}
console.log('check_report_in_browser: ' + reportPath + ' rendered without errors; screenshot ' + screenshotPath);
