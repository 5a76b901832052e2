// Opens a report page in headless Chromium with the network closed: the page
// may load nothing but itself (data: and blob: URLs stay inside it). Every
// console error, page error and attempted request is added to `problems`.
import {chromium} from 'playwright-core';
import {pathToFileURL} from 'node:url';
import path from 'node:path';

const BROWSER_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function reportUrlOf(reportPath) {
  return pathToFileURL(path.resolve(reportPath)).href;
}

// Returns {context, page}; the caller closes the context.
export async function openOfflinePage({reportUrl, executablePath, userDataDir, viewport, acceptDownloads = false, problems}) {
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath, headless: true, viewport, acceptDownloads, args: BROWSER_FLAGS,
  });
  const inside = (url) => url === reportUrl || url.startsWith('data:') || url.startsWith('blob:');
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (inside(url)) return route.continue();
    problems.push('request to ' + url);
    return route.abort();
  });
  const page = context.pages()[0] ?? await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console error: ' + message.text());
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('request', (request) => {
    if (!inside(request.url())) problems.push('request to ' + request.url());
  });
  return {context, page};
}

// Loads the report into `page` and waits until the page marks <body
// data-charts> "ready" (every chart drawn) or "failed"; anything but ready
// is added to `problems`.
export async function loadUntilDrawn(page, reportUrl, problems, timeout = 60000) {
  await page.goto(reportUrl, {waitUntil: 'load'});
  const state = await page.waitForFunction(() => document.body.dataset.charts, null, {timeout})
    .then((handle) => handle.jsonValue(), () => 'never finished');
  if (state !== 'ready') problems.push('charts: ' + state);
}
