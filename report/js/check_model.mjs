// Checks the model a report page carries (window.cascadeModel) in headless
// Chromium against the programs, on the page's own run folder:
//   - evaluate() of every candidate of the page, of five seeded random rules
//     and of the rules of all genes 0 and all genes 1 gives ruleeval's
//     objectives to the last bit: 200 - the page's revenue and guarantee
//     rate, and its spill rate, as %.17g texts equal ruleeval's;
//   - simulate() of one candidate gives, for every scenario and day,
//     rulesim's sceKZup, sceKQout, sceKPP and sceKPRICE files for that
//     candidate's genes (written to xinput.txt as the page saves a rule, run
//     in a copy of the folder), each value printed as rulesim prints it
//     (six significant digits, %g) equal to the file's text;
//   - the time of one evaluation in the page (median and maximum of 50
//     calls, by cascadeModel.micros()) and the page's size, printed;
//   - no console error, page error or network request.
// A page built without the model (report.model.state "absent") is skipped
// with one line saying so.
// Used by scripts/check_report_in_browser.sh --explorer.
//
//   node check_model.mjs REPORT_HTML RUN_FOLDER RULEEVAL RULESIM CHROMIUM USER_DATA_DIR
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {loadUntilDrawn, openOfflinePage, reportUrlOf} from './offline_page.mjs';
import {problemList} from './page_checks.mjs';

const require = createRequire(import.meta.url);
const RuleLogic = require('../rule_logic.js');

const [reportPath, runFolder, ruleevalPath, rulesimPath, executablePath, userDataDir] = process.argv.slice(2);
// The programs run in other folders: their paths as absolute ones.
const ruleeval = path.resolve(ruleevalPath);
const rulesim = path.resolve(rulesimPath);
const {problems, check, finish} = problemList('check_model');
const started = Date.now();
const TIMED_CALLS = 50;
const RANDOM_RULES = 5;

// ------------------------------------------------ numbers as C prints them

// The exact decimal value of a finite, non-zero |x|: its digits (no leading
// zero) and the power of ten of the first one.
function exactDecimal(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const bits = view.getBigUint64(0);
  const field = Number(bits >> 52n);
  const fraction = bits & ((1n << 52n) - 1n);
  const mantissa = field === 0 ? fraction : fraction | (1n << 52n);
  const power = (field === 0 ? 1 : field) - 1075;
  // |x| = mantissa * 2^power = digits * 10^-places.
  const digits = power >= 0 ? (mantissa << BigInt(power)).toString() : (mantissa * 5n ** BigInt(-power)).toString();
  const places = power >= 0 ? 0 : -power;
  const trimmed = digits.replace(/^0+/, '');
  return {digits: trimmed, exponent: trimmed.length - 1 - places};
}

// `digits` rounded to `precision` significant digits, half to even as C's
// printf rounds the exact value; the exponent grows when 9.99.. rounds up.
function roundedDigits({digits, exponent}, precision) {
  if (digits.length <= precision) return {digits: digits.padEnd(precision, '0'), exponent};
  let head = BigInt(digits.slice(0, precision));
  const rest = digits.slice(precision);
  const half = '5'.padEnd(rest.length, '0');
  if (rest > half || (rest === half && head % 2n === 1n)) head += 1n;
  const text = head.toString();
  return text.length > precision ? {digits: text.slice(0, precision), exponent: exponent + 1} : {digits: text, exponent};
}

// x as C's %.<precision>g prints it (also a C++ stream's default form at
// precision 6): fixed notation for exponents -4..precision-1, else d.ddde±XX,
// trailing zeros dropped.
function printfG(x, precision) {
  if (Number.isNaN(x)) return 'nan';
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : '-inf';
  const sign = x < 0 || Object.is(x, -0) ? '-' : '';
  if (x === 0) return sign + '0';
  const {digits, exponent} = roundedDigits(exactDecimal(x), precision);
  const strip = (text) => (text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text);
  if (exponent >= -4 && exponent < precision) {
    const fixed = exponent >= 0
      ? digits.slice(0, exponent + 1) + '.' + digits.slice(exponent + 1)
      : '0.' + '0'.repeat(-exponent - 1) + digits;
    return sign + strip(fixed);
  }
  const power = Math.abs(exponent);
  return sign + strip(digits[0] + '.' + digits.slice(1)) + 'e' + (exponent < 0 ? '-' : '+') + (power < 10 ? '0' : '') + power;
}

// The formatter against the texts of std::to_chars(general, 6) (rulesim's
// files) and of printf("%.17g") (ruleeval) for the same doubles: ties at the
// sixth digit go to even, exponents have two digits at least.
const PRINTED = [
  [6, 0, '0'], [6, -0, '-0'], [6, 1, '1'], [6, 391.8, '391.8'], [6, 391.8125, '391.812'], [6, 391.8135, '391.813'],
  [6, 2.5, '2.5'], [6, 1234565, '1.23456e+06'], [6, 1234575, '1.23458e+06'], [6, 999999.5, '1e+06'],
  [6, 9999995, '1e+07'], [6, 0.0001, '0.0001'], [6, 0.00001234565, '1.23456e-05'], [6, 1e-5, '1e-05'],
  [6, 123456, '123456'], [6, 1234567, '1.23457e+06'], [6, 1e21, '1e+21'], [6, 0.1, '0.1'], [6, 1 / 3, '0.333333'],
  [6, -35, '-35'], [6, 0.00012345649999999999, '0.000123456'], [6, 5e-324, '4.94066e-324'],
  [6, 1.7976931348623157e308, '1.79769e+308'], [6, 100000, '100000'], [6, 999999, '999999'], [6, 9.999995, '10'],
  [6, 0.000099999949999999, '9.99999e-05'], [6, 617.5, '617.5'], [6, -0.0312505, '-0.0312505'],
  [6, 4096.00048828125, '4096'],
  [17, 100, '100'], [17, 0.1, '0.10000000000000001'], [17, 1 / 3, '0.33333333333333331'],
  [17, 1e-5, '1.0000000000000001e-05'], [17, 5e-324, '4.9406564584124654e-324'], [17, 2 ** -20, '9.5367431640625e-07'],
  [17, 1e21, '1e+21'], [17, 2 ** 60, '1.152921504606847e+18'], [17, 0.00012345, '0.00012344999999999999'],
  [17, 150.12345678901234, '150.12345678901235'], [17, 95.890410958904113, '95.890410958904113'], [17, 12.5, '12.5'],
  [17, 1e17, '1e+17'], [17, 123456789012345678, '1.2345678901234568e+17'], [17, -2.5e-300, '-2.5e-300'],
];
for (const [precision, x, text] of PRINTED) {
  const shown = printfG(x, precision);
  check(shown === text, `the %.${precision}g formatter prints ${x} as ${shown}, C prints ${text}`);
}

// ------------------------------------------------ the programs' results

// Reproducible rules of 48 genes in [0, 1).
function seededRules(count, seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  };
  return Array.from({length: count}, () => Array.from({length: 48}, next));
}

// ruleeval's objectives of each rule (given as gene texts), as its texts.
function ruleevalTexts(rules) {
  const input = rules.map((genes) => genes.join(' ')).join('\n') + '\n';
  const run = spawnSync(ruleeval, ['--threads', '2'], {cwd: runFolder, input, encoding: 'utf8'});
  if (run.status !== 0) throw new Error('ruleeval failed: ' + (run.error ? run.error.message : run.stderr.trim()));
  return run.stdout.trim().split('\n').map((line) => line.trim().split(/\s+/));
}

// The values of the records of one of rulesim's files: each record ends with
// a line feed and a zero byte, its values separated by a space.
function recordTexts(file) {
  const text = readFileSync(file, 'latin1');
  return text.split('\n\0').slice(0, -1).map((record) => record.split(' '));
}

// rulesim run on `genes` in a copy of the run folder; the copy's folder.
function simulatedFolder(genes) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'check_model-'));
  // cp, not fs.cpSync: the summary files' names are not UTF-8.
  const copy = spawnSync('cp', ['-r', runFolder + '/.', folder], {encoding: 'utf8'});
  if (copy.status !== 0) throw new Error('cannot copy the run folder: ' + (copy.error ? copy.error.message : copy.stderr.trim()));
  writeFileSync(path.join(folder, 'xinput.txt'), RuleLogic.xinputText(genes));
  const run = spawnSync(rulesim, [], {cwd: folder, encoding: 'utf8'});
  if (run.status !== 0) throw new Error('rulesim failed: ' + (run.error ? run.error.message : run.stderr.trim()));
  return folder;
}

// The day of each record of a series file: the last 120 days of the period
// first (rulesim's order), then the period from its first day.
function recordDays(days) {
  const first = days - 120;
  return Array.from({length: days}, (_, i) => (i < 120 ? first + i : i - 120));
}

// Differences between the page's series and rulesim's files, at most a few
// per file; `series(scenario)` gives the page's columns for that file.
function seriesProblems(folder, suffix, scenarios, series) {
  const found = [];
  for (let k = 1; k <= scenarios; ++k) {
    const name = 'sce' + k + suffix;
    const records = recordTexts(path.join(folder, name));
    const columns = series(k);
    const days = columns[0].length;
    if (records.length !== days) {
      found.push(`${name}: ${records.length} records, the page simulates ${days} days`);
      continue;
    }
    const dayOf = recordDays(days);
    let wrong = 0;
    records.forEach((values, i) => {
      columns.forEach((column, c) => {
        const shown = printfG(column[dayOf[i]], 6);
        if (shown !== values[c] && ++wrong <= 3) found.push(`${name} record ${i + 1} (day ${dayOf[i]}) value ${c + 1}: the page gives ${shown}, rulesim ${values[c]}`);
      });
    });
    if (wrong > 3) found.push(`${name}: ${wrong} values differ in all`);
  }
  return found;
}

// ------------------------------------------------ the page

const reportText = readFileSync(reportPath, 'utf8');
const payload = JSON.parse(/<script type="application\/json" id="report-data">([\s\S]*?)<\/script>/.exec(reportText)[1]);
const state = payload.model ? payload.model.state : 'absent';
if (state === 'absent') {
  console.log(`check_model: skipped: ${path.basename(reportPath)} carries no model (report.model.state is "absent": written with --no-model or where em++ was missing)`);
  process.exit(0);
}
check(state === 'on', `report.model.state is "${state}" (${payload.model.note}), the run's own data set should give "on"`);

const reportUrl = reportUrlOf(reportPath);
const {context, page} = await openOfflinePage({reportUrl, executablePath, userDataDir, viewport: {width: 1280, height: 900}, problems});
let passed = '';

try {
  await loadUntilDrawn(page, reportUrl, problems, 120000);
  const ready = await page.evaluate(() => window.cascadeModel.ready.then(() => 'ready', (error) => 'rejected: ' + error.message));
  if (check(ready === 'ready', `cascadeModel.ready ${ready}`)) {
    const candidates = payload.candidates.genes.map((text) => text.trim().split(/\s+/));
    const extra = seededRules(RANDOM_RULES, 37).map((genes) => genes.map(String))
      .concat([new Array(48).fill('0'), new Array(48).fill('1')]);
    const rules = candidates.concat(extra);
    const label = (i) => (i < candidates.length ? 'candidate ' + payload.candidates.position[i]
      : i < candidates.length + RANDOM_RULES ? 'random rule ' + (i - candidates.length + 1)
        : 'the rule of all genes ' + rules[i][0]);

    // Every rule's three values against ruleeval's objectives.
    const expected = ruleevalTexts(rules);
    const values = await page.evaluate((list) => list.map((genes) => window.cascadeModel.evaluate(genes.map(Number))), rules);
    rules.forEach((genes, i) => {
      const own = [200 - values[i][0], 200 - values[i][1], values[i][2]].map((v) => printfG(v, 17));
      check(own.join(' ') === expected[i].join(' '), `${label(i)}: the page gives objectives ${own.join(' ')}, ruleeval ${expected[i].join(' ')}`);
    });

    // One candidate's daily series against rulesim's files: the last
    // candidate, not the rule of xinput.txt the run folder was simulated on.
    const chosen = candidates.length - 1;
    const genes = candidates[chosen].map(Number);
    const simulated = await page.evaluate((g) => {
      const s = window.cascadeModel.simulate(g);
      const plain = (a) => Array.from(a);
      return {level: s.level.map(plain), release: s.release.map(plain), output: plain(s.output), price: s.price.map(plain)};
    }, genes);
    const scenarios = simulated.price.length;
    check(scenarios === payload.candidates.scenarios, `simulate() gives prices of ${scenarios} scenarios, the run has ${payload.candidates.scenarios}`);
    const folder = simulatedFolder(genes);
    try {
      const found = [
        ...seriesProblems(folder, 'Zup.txt', scenarios, () => simulated.level),
        ...seriesProblems(folder, 'Qout.txt', scenarios, () => simulated.release),
        ...seriesProblems(folder, 'PP.txt', scenarios, () => [simulated.output]),
        ...seriesProblems(folder, 'PRICE.txt', scenarios, (k) => [simulated.price[k - 1]]),
      ];
      for (const problem of found) check(false, `${label(chosen)}: ${problem}`);
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }

    // The time of one evaluation in the page.
    const times = await page.evaluate(({g, calls}) => {
      const micros = [];
      for (let i = 0; i < calls; ++i) {
        window.cascadeModel.evaluate(g);
        micros.push(window.cascadeModel.micros());
      }
      return micros;
    }, {g: genes, calls: TIMED_CALLS});
    const sorted = times.slice().sort((a, b) => a - b);
    const median = (sorted[TIMED_CALLS / 2 - 1] + sorted[TIMED_CALLS / 2]) / 2;
    console.log(`model in the page: one evaluation ${(median / 1000).toFixed(2)} ms (median of ${TIMED_CALLS}), ` +
      `${(sorted[TIMED_CALLS - 1] / 1000).toFixed(2)} ms max`);
    console.log(`model in the page: ${path.basename(reportPath)} is ${statSync(reportPath).size} bytes`);
    passed = `${rules.length} rules' values equal ruleeval's (${candidates.length} candidates, ${extra.length} other rules), ` +
      `${label(chosen)}'s daily series equal rulesim's files in ${scenarios} scenarios (${Date.now() - started} ms)`;
  }
} finally {
  await context.close();
}
finish(passed);
