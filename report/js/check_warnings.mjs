// Opens a report page in headless Chromium and checks the warnings a planner
// sees at its top: "none" expects no warning at all and the convergence chart
// drawn; "data-set" expects the warning that the data set is not the search's,
// naming the change by its fingerprint. Used by scripts/check_report_in_browser.sh.
//
//   node check_warnings.mjs REPORT_HTML none|data-set CHROMIUM USER_DATA_DIR
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';

const [reportPath, expected, executablePath, userDataDir] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const problems = [];

const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 900}, problems,
});

try {
  await loadUntilDrawn(page, reportUrl, problems);
  // Every warning the page shows, with its text as the planner reads it.
  const alerts = await page.$$eval('.alert', (elements) => elements
    .filter((el) => el.offsetParent !== null)
    .map((el) => ({id: el.id, text: el.innerText})));
  if (expected === 'none') {
    for (const alert of alerts) problems.push('unexpected warning #' + alert.id + ': ' + alert.text);
    const drawn = await page.$$eval('#history-hv canvas, #history-hv svg', (el) => el.length);
    if (drawn === 0) problems.push('no convergence chart drawn');
  } else if (expected === 'data-set') {
    const alert = alerts.find((a) => a.id === 'alert-data-set');
    if (!alert) {
      problems.push('no warning that the data set changed; warnings: ' + JSON.stringify(alerts));
    } else if (!/fingerprint \(CRC-32\) of its data files and cascade description is [0-9a-f]{8}; the search recorded [0-9a-f]{8}/.test(alert.text)) {
      problems.push('the data-set warning does not name the fingerprints: ' + alert.text);
    }
  } else {
    problems.push('unknown expectation ' + expected);
  }
} finally {
  await context.close();
}

if (problems.length > 0) {
  for (const problem of problems) console.error('check_warnings: ' + problem);
  process.exit(1);
}
console.log('check_warnings: ' + reportPath + ': warnings as expected (' + expected + ')');
