// Checks of what a report page shows a reader, shared by check_report.mjs and
// check_explorer.mjs: the keys of the charts, and no full-precision number in
// the visible text.
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
const X = require('../explorer_logic.js');

// The words each chart's legends and key must hold, when the chart is drawn:
// every chart that draws more than one series or line style names them all.
export const CHART_KEYS = {
  'front-scatter': ['First front', 'Dominated', 'spill rate', 'the rule of xinput.txt', '1st selected', '4th selected', 'faded'],
  'front-pairs': ['First front', 'Dominated', 'the rule of xinput.txt', '1st selected', 'outside the drag'],
  'curves-1': ['Curve 1', 'Curve 4', 'Zone 1', 'Zone 5', 'fixed levels'],
  'curves-2': ['Curve 1', 'Curve 4', 'Zone 1', 'Zone 5', 'fixed levels'],
  'levels-1': ['water level', 'season bounds'],
  'levels-2': ['water level', 'season bounds'],
  'levels-3': ['water level', 'season bounds'],
  'output': ['total output', 'firm output'],
  'price': ['Model price', 'price floor and cap'],
  'typical-chart': ['Year 1', 'Year 2', 'Year 3'],
  'parcoords': ['line colour', 'the rule of xinput.txt', '1st selected', '4th selected', 'outside the brushes'],
  'explorer-curves-1': ['Candidate', 'Curve 1', 'Zone 1', 'fixed levels'],
  'explorer-curves-2': ['Candidate', 'Curve 1', 'Zone 1', 'fixed levels'],
  // In both views, the regrets (shown first) and the values over the records.
  'robustness-spread': ['mean', 'the historical record', 'orange band'],
  'discovery-trajectory': ['a box of the trajectory', 'the box chosen'],
  'discovery-records-chart': ['meets the thresholds', 'misses them', 'its box'],
};

// The texts of a chart's legends (drawn by Vega inside the chart) and of the
// key below it, when both chart and key are visible; null for a chart that is
// not drawn (a note in its place, or hidden).
function legendTexts(id) {
  const element = document.getElementById(id);
  if (!element || element.offsetParent === null || element.querySelector('.note')) return null;
  const texts = [];
  const walk = (mark, inLegend) => {
    const here = inLegend || mark.role === 'legend';
    for (const item of mark.items || []) {
      if (here && item.text !== undefined) texts.push([].concat(item.text).join(' '));
      for (const child of item.items || []) walk(child, here);
    }
  };
  if (element.reportView) walk(element.reportView.scenegraph().root, false);
  const key = document.querySelector('.key[data-for="' + id + '"]');
  if (key && key.getBoundingClientRect().height > 0) texts.push(key.innerText);
  return texts.join(' | ');
}

// Every text a chart draws (titles, axes, labels, legends), joined.
export async function chartTexts(page, id) {
  return page.evaluate((chartId) => {
    const view = document.getElementById(chartId).reportView;
    const texts = [];
    const walk = (mark) => {
      for (const item of mark.items || []) {
        if (item.text !== undefined) texts.push([].concat(item.text).join(' '));
        for (const child of item.items || []) walk(child);
      }
    };
    if (view) walk(view.scenegraph().root);
    return texts.join(' | ');
  }, id);
}

// Problems with the keys of the charts drawn now.
export async function keyProblems(page, ids) {
  const problems = [];
  for (const id of ids) {
    const texts = await page.evaluate(legendTexts, id);
    if (texts === null) continue;
    for (const word of CHART_KEYS[id]) {
      if (!texts.toLowerCase().includes(word.toLowerCase())) {
        problems.push(`chart #${id}: its legend and key do not name "${word}" (they read: ${texts})`);
      }
    }
  }
  return problems;
}

// Numbers of 14 or more significant digits in the page's visible text, the
// closed <details> opened first.
export async function longNumbersShown(page) {
  const text = await page.evaluate(() => {
    const closed = [...document.querySelectorAll('details:not([open])')];
    for (const d of closed) d.open = true;
    const shown = document.body.innerText;
    for (const d of closed) d.open = false;
    return shown;
  });
  return X.longNumbers(text);
}

// Places where the page shows a guarantee rate in "% of days" without saying
// whether it is weighted: every table heading and row that names the unit
// says "weighted" or "unweighted".
export async function unweightedWordProblems(page) {
  const bare = await page.evaluate(() => [...document.querySelectorAll('th, tr')]
    .map((el) => el.innerText.replace(/\s+/g, ' ').trim())
    .filter((text) => text.includes('% of days') && !/weighted/i.test(text)));
  return bare.map((text) => 'a guarantee rate shown without saying whether it is weighted: ' + text);
}

// The dashed samples of a chart's keys: each at least 30 px long, so that a
// dash pattern shows as such and is told from a solid line. The chart's own
// legends (a "stroke" symbol is as long as the square root of its size) and
// the line swatches of its key below.
export async function shortDashSamples(page, ids) {
  const problems = [];
  for (const id of ids) {
    const found = await page.evaluate((chartId) => {
      const element = document.getElementById(chartId);
      if (!element || element.offsetParent === null || !element.reportView) return null;
      const lengths = [];
      const walk = (mark, inLegend) => {
        const here = inLegend || mark.role === 'legend';
        for (const item of mark.items || []) {
          if (here && mark.marktype === 'symbol' && item.strokeDash && item.strokeDash.length) {
            lengths.push({what: 'legend symbol ' + item.datum?.label, length: Math.sqrt(item.size)});
          }
          for (const child of item.items || []) walk(child, here);
        }
      };
      walk(element.reportView.scenegraph().root, false);
      const key = document.querySelector('.key[data-for="' + chartId + '"]');
      for (const swatch of key ? key.querySelectorAll('.swatch.line') : []) {
        if (getComputedStyle(swatch).borderTopStyle !== 'solid') {
          lengths.push({what: 'key swatch of ' + swatch.parentElement.innerText, length: swatch.getBoundingClientRect().width});
        }
      }
      return lengths;
    }, id);
    if (found === null) continue;
    for (const sample of found) {
      if (!(sample.length >= 30)) problems.push(`chart #${id}: the dashed ${sample.what} is ${sample.length} px long, too short to tell from a solid line`);
    }
  }
  return problems;
}

// What one browser check finds: `check` records a problem when its condition
// fails (and returns the condition); `finish` prints every problem under the
// check's name and ends with status 1, or prints the one line of a pass.
export function problemList(name) {
  const problems = [];
  return {
    problems,
    check(condition, message) {
      if (!condition) problems.push(message);
      return condition;
    },
    finish(passed) {
      if (problems.length > 0) {
        for (const problem of problems) console.error(name + ': ' + problem);
        process.exit(1);
      }
      console.log(name + ': ' + passed);
    },
  };
}
