// Checks that every level, bound and firm output a report states is the one
// of the run folder's cascade.toml, read here from the file itself: the rule
// curves' fixed levels and the bounds they are set against, the daily
// charts' season bounds, the firm output of the output chart, the front's
// axis and the weighted results. Every "N m" the level and curve charts state
// (but a constant series' value, which is the data's) is one of the
// description's levels of that reservoir. Used by
// scripts/check_report_in_browser.sh on a run whose description is not the
// sample's.
//
//   node check_labels.mjs REPORT_HTML RUN_FOLDER CHROMIUM USER_DATA_DIR
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {chartTexts, problemList} from './page_checks.mjs';

const require = createRequire(import.meta.url);
const X = require('../explorer_logic.js');

const [reportPath, runFolder, executablePath, userDataDir] = process.argv.slice(2);
const reportUrl = reportUrlOf(reportPath);
const {problems, check, finish} = problemList('check_labels');


// The numbers of cascade.toml by their dotted key ("reservoir1.may_sep.upper_level",
// "market.firm_output"); the keys of array tables ([[scenario]]) are left out.
function descriptionNumbers(file) {
  const numbers = new Map();
  let table = null;
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    const header = /^\[([^\[\]]+)\]$/.exec(line);
    if (header) {
      table = header[1];
      continue;
    }
    if (/^\[\[/.test(line)) {
      table = null;
      continue;
    }
    const pair = /^([a-z_0-9]+)\s*=\s*(-?[0-9.eE+]+)$/.exec(line);
    if (table && pair) numbers.set(table + '.' + pair[1], Number(pair[2]));
  }
  return numbers;
}

const toml = descriptionNumbers(path.join(runFolder, 'cascade.toml'));
const get = (key) => {
  check(toml.has(key), 'cascade.toml has no ' + key);
  return toml.get(key);
};
const bounds = (r) => Object.fromEntries(['may_sep', 'oct_dec', 'jan_apr'].map((w) =>
  [w, [get(`reservoir${r}.${w}.lower_level`), get(`reservoir${r}.${w}.upper_level`)]]));
const firm = get('market.firm_output');

// Every "N m" in `text` but a constant series' value ("constant at N m"); a
// range "A-B m" states A m and B m.
function statedLevels(text) {
  const plain = text.replace(/constant at -?[0-9.]+ m/g, '').replace(/([0-9])-(-?[0-9])/g, '$1 m to $2');
  return [...plain.matchAll(/(?<![0-9.])(-?[0-9]+(?:\.[0-9]+)?) m\b/g)].map((m) => Number(m[1]));
}

const {context, page} = await openOfflinePage({
  reportUrl, executablePath, userDataDir, viewport: {width: 1440, height: 900}, problems,
});
try {
  await loadUntilDrawn(page, reportUrl, problems, 120000);
  for (const r of [1, 2]) {
    const texts = await chartTexts(page, 'curves-' + r);
    const fixed = [get(`reservoir${r}.summer_level`), get(`reservoir${r}.full_level`)];
    for (const label of X.fixedLevelLabels(fixed, bounds(r))) {
      check(texts.includes(label), `rule curves of reservoir ${r}: no label "${label}" among: ${texts}`);
    }
    const known = new Set([...fixed, ...Object.values(bounds(r)).flat()]);
    for (const level of statedLevels(texts)) {
      check(known.has(level), `rule curves of reservoir ${r} state ${level} m, which is none of its levels in cascade.toml`);
    }
  }
  for (const r of [1, 2, 3]) {
    const texts = await chartTexts(page, 'levels-' + r);
    const b = bounds(r);
    const summer = `${b.may_sep[0]}-${b.may_sep[1]} m from 1 May to 30 September`;
    check(texts.includes(summer), `daily levels of reservoir ${r}: no "${summer}" among: ${texts}`);
    check(texts.includes(X.seasonBoundsText(b)), `daily levels of reservoir ${r}: no "${X.seasonBoundsText(b)}" among: ${texts}`);
    const known = new Set(Object.values(b).flat());
    for (const level of statedLevels(texts)) {
      check(known.has(level), `daily levels of reservoir ${r} state ${level} m, which is none of its bounds in cascade.toml`);
    }
  }
  const output = await chartTexts(page, 'output');
  check(output.includes(firm + ' MW firm output'), `the output chart does not mark the firm output ${firm} MW: ${output}`);
  const front = await chartTexts(page, 'front-scatter');
  check(front.includes('% of days ≥ ' + firm + ' MW'), `the front's guarantee axis does not name ${firm} MW: ${front}`);
  const facts = await page.$$eval('#weighted [data-fact="firm_output"]', (spans) => spans.map((s) => s.textContent));
  check(facts.length > 0 && facts.every((t) => Number(t) === firm), `the weighted results state the firm output as ${facts.join(', ')}`);
  // No MW figure of the page names another firm output.
  const shown = await page.evaluate(() => document.body.innerText);
  for (const m of shown.matchAll(/at least ([0-9.]+) MW|≥ ([0-9.]+) MW|firm output,? ([0-9.]+) MW/g)) {
    const value = Number(m[1] ?? m[2] ?? m[3]);
    check(value === firm, `the page states a firm output of ${value} MW, cascade.toml ${firm} MW: "${m[0]}"`);
  }
} finally {
  await context.close();
}

finish(reportPath + ': every level, bound and firm output stated is that of cascade.toml');
