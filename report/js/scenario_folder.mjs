// Makes a copy of the sample data set describe another number of market
// scenarios: writes FOLDER/cascade.toml, the sample's description with COUNT
// [[scenario]] tables (its first COUNT, or its six and more after them with
// the weights of scenarios 1, 2, ... again and demand levels rising by the
// sample's step), and gives FOLDER/COR_PRICE.txt as many columns (column k
// the sample's column (k - 1) mod 6 + 1). Used by
// scripts/check_report_in_browser.sh --explorer.
//
//   node scenario_folder.mjs SAMPLE_DIR FOLDER COUNT
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';

const [sampleDir, folder, countText] = process.argv.slice(2);
const count = Number(countText);
if (!sampleDir || !folder || !Number.isInteger(count) || count < 1) {
  console.error('usage: node scenario_folder.mjs SAMPLE_DIR FOLDER COUNT');
  process.exit(2);
}

const description = readFileSync(path.join(sampleDir, 'cascade.toml'), 'utf8');
const table = /\[\[scenario\]\]\nweight = (\S+)\ndemand_level = (\S+)\n\n/g;
const scenarios = [...description.matchAll(table)].map((m) => ({weight: m[1], demand: Number(m[2])}));
const step = scenarios[1].demand - scenarios[0].demand;
const tables = Array.from({length: count}, (_, k) => {
  const own = scenarios[k];
  const weight = own ? own.weight : scenarios[k % scenarios.length].weight;
  const demand = own ? own.demand : scenarios[scenarios.length - 1].demand + step * (k + 1 - scenarios.length);
  return `[[scenario]]\nweight = ${weight}\ndemand_level = ${demand}\n\n`;
});
const first = description.search(table);
table.lastIndex = 0;
const all = [...description.matchAll(table)];
const last = all[all.length - 1];
writeFileSync(path.join(folder, 'cascade.toml'),
  description.slice(0, first) + tables.join('') + description.slice(last.index + last[0].length));

const prices = readFileSync(path.join(sampleDir, 'COR_PRICE.txt'), 'utf8').split('\n').filter((line) => line.trim() !== '');
writeFileSync(path.join(folder, 'COR_PRICE.txt'), prices.map((line) => {
  const columns = line.trim().split(/\s+/);
  return Array.from({length: count}, (_, k) => columns[k % columns.length]).join('\t');
}).join('\n') + '\n');
