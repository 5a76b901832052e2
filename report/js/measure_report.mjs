// Measures how a report page behaves in headless Chromium: the time from
// opening it until every chart is drawn, and the time the explorer takes to
// answer a brush on one axis and a selection from the table.
//
//   node measure_report.mjs REPORT_HTML CHROMIUM USER_DATA_DIR
import {chromium} from 'playwright-core';
import {pathToFileURL} from 'node:url';
import path from 'node:path';

const [reportPath, executablePath, userDataDir] = process.argv.slice(2);
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath, headless: true, viewport: {width: 1440, height: 1000},
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = context.pages()[0] ?? await context.newPage();
  const opening = Date.now();
  await page.goto(pathToFileURL(path.resolve(reportPath)).href, {waitUntil: 'load'});
  await page.waitForFunction(() => document.body.dataset.charts, null, {timeout: 300000});
  const ready = Date.now() - opening;
  const candidates = await page.$eval('#table-count', (el) => Number(el.dataset.total));
  // One brush, timed inside the page from the pointer's release to the end of the redraw.
  const canvas = await page.$('#parcoords');
  await canvas.scrollIntoViewIfNeeded();
  const box = await canvas.boundingBox();
  const g = await page.$eval('#parcoords', (el) => ({axes: JSON.parse(el.dataset.axes), top: Number(el.dataset.top), bottom: Number(el.dataset.bottom)}));
  const x = box.x + g.axes[0].x + 3;
  await page.mouse.move(x, box.y + g.top + 2);
  await page.mouse.down();
  await page.mouse.move(x, box.y + (g.top + g.bottom) / 2, {steps: 4});
  const brushStart = Date.now();
  await page.mouse.up();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  const brush = Date.now() - brushStart;
  const inside = await page.$eval('#table-count', (el) => Number(el.dataset.count));
  const selectStart = Date.now();
  await page.click('#candidate-table tbody tr');
  await page.waitForFunction(() => /^\d+$/.test(document.getElementById('selection').dataset.curves || ''), null, {timeout: 120000});
  const select = Date.now() - selectStart;
  console.log(JSON.stringify({report: reportPath, candidates, ready_ms: ready, brush_ms: brush, inside, select_ms: select}));
} finally {
  await context.close();
}
