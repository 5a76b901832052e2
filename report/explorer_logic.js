// The pure part of the report page: decoding the embedded candidate data,
// filtering by the brushes of the parallel coordinates, their scales and
// colours, sorting the table, keeping the selection, the sums behind the
// charts' ranges and notes, and how the candidates fare over the synthetic
// inflow records of robustness.csv. No DOM here: the page inlines this file
// before its drawing script, and node's test runner loads it as a module.
var ExplorerLogic = (function () {
  'use strict';

  const MAX_SELECTED = 4;

  // Daily levels (m, days 1..366) from a curve's knots: the first day and its
  // level in millimetres, then per knot the days since the previous knot and
  // the change of level; straight lines between knots.
  function decodeKnots(knots, unit) {
    const step = unit === undefined ? 0.001 : unit;
    const levels = [knots[1] * step];
    let level = knots[1];
    for (let i = 2; i + 1 < knots.length; i += 2) {
      const days = knots[i];
      const next = level + knots[i + 1];
      for (let d = 1; d <= days; ++d) levels.push((level + (next - level) * (d / days)) * step);
      level = next;
    }
    return levels;
  }

  // One value per scenario 1..count from an entry that holds either one
  // number (the same in every scenario) or one per scenario.
  function perScenario(entry, count) {
    if (entry === null || entry === undefined) return null;
    return Array.isArray(entry) ? entry.slice() : new Array(count).fill(entry);
  }

  // The number of market scenarios of the run's description, whose results
  // each evaluated candidate carries: the data says it; the revenues, one per
  // candidate and scenario, must agree.
  function scenarioCount(data) {
    const count = data.scenarios;
    if (!Number.isInteger(count) || count < 1) throw new Error('the embedded data names no scenario count');
    if (data.objectives && data.revenue.length !== count * data.position.length) {
      throw new Error('the embedded data holds ' + data.revenue.length + ' scenario revenues for ' +
        data.position.length + ' candidates of ' + count + ' scenarios');
    }
    return count;
  }

  // Rows of the candidate table from the embedded data, in file order. With
  // the embedded robustness data each row carries its columns of
  // robustness.csv by name (row.robust.p10_revenue, ...).
  function candidateRows(data, robustness) {
    const picked = new Set(data.picked);
    const evaluated = Boolean(data.objectives);
    const scenarios = scenarioCount(data);
    const differing = new Set(data.differing || []);
    const robust = robustness ? robustnessTable(robustness) : null;
    return data.position.map((position, i) => ({
      index: i,
      position: position,
      f1: data.values[3 * i],
      f2: data.values[3 * i + 1],
      f3: data.values[3 * i + 2],
      rank: data.rank[i],
      picked: picked.has(i),
      differs: differing.has(i),
      objectives: evaluated ? data.objectives.slice(3 * i, 3 * i + 3) : null,
      revenue: evaluated ? data.revenue.slice(scenarios * i, scenarios * (i + 1)) : null,
      guarantee: evaluated ? perScenario(data.guarantee[i], scenarios) : null,
      spill: evaluated ? perScenario(data.spill[i], scenarios) : null,
      robust: robust ? robust[i] : null,
    }));
  }

  // ------------------------------------------------ robustness over inflow records

  const ROBUST_VALUES = ['revenue', 'guarantee', 'spill'];
  const ROBUST_MEASURES = ['mean', 'sd', 'p10', 'p90', 'worst', 'regret', 'max_regret'];
  const ROBUST_VALUE_LABELS = {revenue: 'revenue', guarantee: 'guarantee %', spill: 'spill %'};
  // The unit of each value on an axis: revenue in the market's price unit
  // times energy, the rates in per cent of days and of released water.
  const VALUE_UNITS = {revenue: 'p.u. × 100 GWh/yr', guarantee: '% of days', spill: '% of water released'};
  const SHARE_UNIT = '% of records';
  const ROBUST_MEASURE_LABELS = {
    historical: 'historical', mean: 'mean', sd: 'sd', p10: 'p10', p90: 'p90', worst: 'worst',
    regret: 'regret', max_regret: 'max regret', historical_regret: 'historical regret',
  };

  // Per candidate, in the population's order, its columns of robustness.csv
  // by name, the share meeting the thresholds in per cent like the other
  // rates; an empty share stays null.
  // Each row also carries its regret on the historical record
  // (historical_regret_X, see historicalRegrets).
  function robustnessTable(robustness) {
    const table = robustness.table.map((values) => {
      const row = {};
      robustness.columns.forEach((column, c) => { row[column] = values[c]; });
      if (row.share_meeting !== null && row.share_meeting !== undefined) row.share_meeting *= 100;
      return row;
    });
    historicalRegrets(table);
    return table;
  }

  // How far each candidate falls short of the best candidate of the front on
  // the historical record, as rulerobust's regret does on each synthetic
  // record: the highest revenue (guarantee rate) less its own, its spill rate
  // less the lowest. Set on each row as historical_regret_X.
  function historicalRegrets(table) {
    for (const value of ROBUST_VALUES) {
      const key = 'historical_' + value;
      let best = null;
      for (const row of table) {
        const v = row[key];
        if (best === null || (value === 'spill' ? v < best : v > best)) best = v;
      }
      for (const row of table) row['historical_regret_' + value] = value === 'spill' ? row[key] - best : best - row[key];
    }
    return table;
  }

  // Which end of a column is better: the lowest position, front rank and
  // spill rate, the least spread (sd) and shortfall (regret); the highest
  // revenue, guarantee rate and share of records meeting the thresholds.
  function betterEnd(key) {
    if (key === 'position' || key === 'rank' || key === 'f3') return 'low';
    const column = /^([a-z0-9_]+)_(revenue|guarantee|spill)$/.exec(key);
    if (column && column[1] in ROBUST_MEASURE_LABELS) {
      if (column[1] === 'sd' || column[1].endsWith('regret')) return 'low';
      return column[2] === 'spill' ? 'low' : 'high';
    }
    return 'high';
  }

  // The columns of robustness.csv the explorer offers, value by value; the
  // share meeting the thresholds only when thresholds were set.
  function robustColumns(withShare) {
    const list = [];
    for (const value of ROBUST_VALUES) {
      for (const measure of ROBUST_MEASURES) {
        const key = measure + '_' + value;
        const title = ROBUST_MEASURE_LABELS[measure] + ' ' + ROBUST_VALUE_LABELS[value];
        list.push({key: key, value: value, measure: measure, better: betterEnd(key), title: title, label: title + ' over records',
          unit: VALUE_UNITS[value]});
      }
    }
    if (withShare) list.push({key: 'share_meeting', better: 'high', title: 'share meeting thresholds %', label: 'share meeting thresholds %', unit: SHARE_UNIT});
    return list;
  }

  // The column of a value that tells how it fares in the worse records: p10
  // of revenue and guarantee rate, p90 of spill rate.
  function pessimisticKey(value) {
    return (value === 'spill' ? 'p90_' : 'p10_') + value;
  }

  // The robustness axes shown before the planner picks others.
  function defaultRobustAxes(withShare) {
    return ROBUST_VALUES.map(pessimisticKey).concat(withShare ? ['share_meeting'] : []);
  }

  // Rank of each value, 1 for the best; equal values share the better rank.
  // Sorted once, so that thousands of candidates rank at once.
  function ranks(values, better) {
    const order = values.map((v, i) => i).sort((a, b) => (better === 'low' ? values[a] - values[b] : values[b] - values[a]));
    const rank = new Array(values.length);
    order.forEach((i, at) => {
      const previous = order[at - 1];
      rank[i] = at > 0 && values[previous] === values[i] ? rank[previous] : at + 1;
    });
    return rank;
  }

  // Candidates that look better on the historical record than over the
  // records: for a value, among the best quarter of the candidates on the
  // historical record, but in the worse half by its pessimistic column. One
  // entry per candidate and value, in row order then value order; none for a
  // candidate alone, which is both best and worst.
  function robustnessFlags(rows) {
    const n = rows.length;
    const flags = [];
    if (n < 2) return flags;
    const byValue = ROBUST_VALUES.map((value) => {
      const better = value === 'spill' ? 'low' : 'high';
      return {
        value: value,
        historical: ranks(rows.map((r) => r.robust['historical_' + value]), better),
        pessimistic: ranks(rows.map((r) => r.robust[pessimisticKey(value)]), better),
      };
    });
    rows.forEach((row, i) => {
      for (const v of byValue) {
        if (v.historical[i] <= Math.ceil(n / 4) && v.pessimistic[i] > n / 2) {
          flags.push({index: row.index, position: row.position, value: v.value, column: pessimisticKey(v.value),
            historicalRank: v.historical[i], pessimisticRank: v.pessimistic[i], of: n});
        }
      }
    });
    return flags;
  }

  // The most candidates the robustness chart draws, a row each: more would
  // make a chart taller than a browser can draw.
  const ROBUST_CHART_LIMIT = 500;

  // "Candidate 12", "Candidate 3 (xinput.txt)": a row's label in the charts.
  function candidateLabel(row) {
    return 'Candidate ' + row.position + (row.picked ? ' (xinput.txt)' : '');
  }

  // The rows of the robustness chart from `sorted` (candidate rows in the
  // chosen order, best first): the first `limit` of them, each with its
  // columns of robustness.csv, its label, its place in the order (`order`,
  // 0 on top) and whether each value is flagged (`flag_revenue`, ...).
  function robustChartRows(sorted, flags, limit) {
    const flagged = new Set(flags.map((f) => f.index + ' ' + f.value));
    return sorted.slice(0, limit === undefined ? ROBUST_CHART_LIMIT : limit).map((row, order) => {
      const d = Object.assign({index: row.index, position: row.position, label: candidateLabel(row), order: order}, row.robust);
      for (const value of ROBUST_VALUES) d['flag_' + value] = flagged.has(row.index + ' ' + value);
      return d;
    });
  }

  // "2,000": a count as the page writes it.
  function countText(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  // What the robustness chart says of its rows: all of them, or the first
  // `shown` of `total` in the order chosen (named by `sortTitle`).
  function chartedText(shown, total, sortTitle) {
    if (shown >= total) return 'Candidates ' + sortTitle + ', best on top';
    return 'The first ' + countText(shown) + ' of the ' + countText(total) + ' candidates ' + sortTitle +
      ', best on top; the other ' + countText(total - shown) + ' are not drawn (more rows, or another order, show others)';
  }

  // The row counts the robustness chart offers for `total` candidates: the
  // first 25 and the first 100 where there are more, and all of them (at most
  // ROBUST_CHART_LIMIT); the first is the one shown at first. Every row is
  // labelled whatever the count.
  function robustRowChoices(total) {
    const all = Math.min(total, ROBUST_CHART_LIMIT);
    const choices = [25, 100].filter((n) => n < all).map((n) => ({rows: n, text: 'the first ' + n}));
    choices.push({rows: all, text: all < total ? 'the first ' + countText(all) + ' (the most drawn)' : 'all ' + countText(all)});
    return choices;
  }

  // The height of one row of the robustness chart: room for its label in
  // 11 px or more, and a chart of at most about 900 px for few rows.
  function robustRowStep(rows) {
    return Math.max(13, Math.min(18, Math.floor(900 / Math.max(1, rows))));
  }

  // What the convergence charts show of a history of `rows` generations that
  // rulereport thinned to every `every`-th row and the last (`shown` points),
  // as two lines of a chart's subtitle; none when it kept them all.
  function thinnedText(every, rows, shown) {
    if (!(every > 1)) return [];
    return ['Every ' + countText(every) + ordinal(every).slice(String(every).length) + ' of the ' + countText(rows) +
      ' generations of history.csv,', 'from the first, and the last (' + countText(shown) + ' points)'];
  }

  // "1st", "2nd", "3rd", "11th", "22nd".
  function ordinal(n) {
    const tens = n % 100;
    const suffix = tens >= 11 && tens <= 13 ? 'th' : ({1: 'st', 2: 'nd', 3: 'rd'}[n % 10] || 'th');
    return n + suffix;
  }

  // The eight daily curves of candidate `index`: reservoir 1 curves 1..4, then
  // reservoir 2 curves 1..4; null when the candidates were not evaluated.
  function candidateCurves(data, index) {
    if (!data.curves) return null;
    return data.curves[index].map((knots) => decodeKnots(knots, data.knot_unit));
  }

  // The axes of the parallel coordinates: the three weighted values, then the
  // revenue of each of the `scenarios` market scenarios (none when the
  // candidates were not evaluated), then the chosen columns of robustness.csv
  // (keys, shown in the columns' order). Every axis puts its better end on
  // top, so the spill axis runs downward, and names its unit.
  // `search`, for a robust search's front (the data's "search"), names the
  // three values by its measures instead.
  function axes(scenarios, robustKeys, search) {
    const list = [
      {key: 'f1', label: 'f1 weighted revenue', better: 'high', unit: VALUE_UNITS.revenue},
      {key: 'f2', label: 'f2 weighted guarantee %', better: 'high', unit: VALUE_UNITS.guarantee},
      {key: 'f3', label: 'f3 weighted spill %', better: 'low', unit: VALUE_UNITS.spill},
    ];
    if (search) {
      const names = frontValueNames(search, null);
      list.forEach((axis) => Object.assign(axis, {label: names.names[axis.key], unit: names.units[axis.key]}));
    }
    for (let k = 1; k <= scenarios; ++k) list.push({key: 'rev' + k, label: 'revenue, scenario ' + k, better: 'high', unit: VALUE_UNITS.revenue});
    const chosen = robustKeys || [];
    for (const column of robustColumns(chosen.includes('share_meeting'))) {
      if (chosen.includes(column.key)) list.push({key: column.key, label: column.label, better: column.better, unit: column.unit, robust: true});
    }
    return list.map((axis) => Object.assign(axis, {
      lowOnTop: axis.better === 'low',
      direction: axis.better === 'low' ? 'better ↑ (lower)' : 'better ↑ (higher)',
    }));
  }

  // The names and units of the values f1, f2 and f3 of My_NSGA2.txt:
  // `classic` ({names, units}: the weighted values of the data set's own
  // record) unless `search`, a robust search's measures and records (the
  // data's "search"), names what the search ranked by: "f1: p10 revenue over
  // 20 records".
  function frontValueNames(search, classic) {
    if (!search) return classic;
    const names = {};
    const units = {};
    ['f1', 'f2', 'f3'].forEach((f, k) => {
      names[f] = f + ': ' + search.labels[k];
      units[f] = search.units[k];
    });
    return {names, units};
  }

  function axisValue(row, key) {
    if (row.robust && Object.prototype.hasOwnProperty.call(row.robust, key)) return row.robust[key];
    if (/^rev\d+$/.test(key)) return row.revenue ? row.revenue[Number(key.slice(3)) - 1] : NaN;
    return row[key];
  }

  function extent(rows, key) {
    let low = Infinity;
    let high = -Infinity;
    for (const row of rows) {
      const v = axisValue(row, key);
      if (v < low) low = v;
      if (v > high) high = v;
    }
    return rows.length ? [low, high] : [0, 1];
  }

  // Brushes: per axis key the closed range [low, high] that a row must lie in.
  // A drag gives its two ends in any order; a range of no width clears it.
  function setBrush(brushes, key, a, b) {
    const next = Object.assign({}, brushes);
    if (a === b || Number.isNaN(a) || Number.isNaN(b)) delete next[key];
    else next[key] = [Math.min(a, b), Math.max(a, b)];
    return next;
  }

  function clearBrush(brushes, key) {
    const next = Object.assign({}, brushes);
    delete next[key];
    return next;
  }

  function insideBrushes(row, brushes) {
    for (const key of Object.keys(brushes)) {
      const v = axisValue(row, key);
      const [low, high] = brushes[key];
      if (!(v >= low && v <= high)) return false;
    }
    return true;
  }

  function filterRows(rows, brushes) {
    return rows.filter((row) => insideBrushes(row, brushes));
  }

  // Rows sorted by one column; ties keep the order of the positions.
  function sortRows(rows, key, ascending) {
    const sign = ascending ? 1 : -1;
    return rows.slice().sort((a, b) => {
      const x = axisValue(a, key);
      const y = axisValue(b, key);
      if (x < y) return -sign;
      if (x > y) return sign;
      return a.position - b.position;
    });
  }

  // The rows the table lists: the first `limit` of `sorted`, then those further
  // on that must stay in sight (the rule of xinput.txt, the selected ones).
  function listedRows(sorted, limit, selected) {
    const listed = sorted.slice(0, limit);
    for (const row of sorted.slice(limit)) {
      if (row.picked || selected.includes(row.index)) listed.push(row);
    }
    return listed;
  }

  // The selection: candidate indices in the order chosen. Choosing a selected
  // candidate again takes it out; a fifth takes the place of the oldest.
  function toggleSelection(selected, index, max) {
    const limit = max === undefined ? MAX_SELECTED : max;
    if (selected.includes(index)) return selected.filter((i) => i !== index);
    const next = selected.concat([index]);
    return next.length > limit ? next.slice(next.length - limit) : next;
  }

  // Differences to the first of `values` (null where a value is missing).
  function differences(values) {
    if (!values.length) return [];
    const first = values[0];
    return values.map((v) => (v === null || first === null ? null : v - first));
  }

  // The text of xinput.txt for a candidate: its genes as My_NSGA2.txt lists
  // them, one per line.
  function xinputText(genesText) {
    return genesText.trim().split(/\s+/).join('\n') + '\n';
  }

  function commands(position) {
    return ['rulepick --position ' + position + ' --force', 'rulesim', 'rulereport'];
  }

  // "low .. high" of a brush, with the digits the axis needs.
  function rangeText(range) {
    const span = Math.abs(range[1] - range[0]);
    const digits = span >= 10 ? 2 : span >= 1 ? 3 : span >= 0.01 ? 4 : 6;
    return range[0].toFixed(digits) + ' .. ' + range[1].toFixed(digits);
  }

  // The next order of the table when the title of column `key` is clicked:
  // the same column again turns the order round; another column starts with
  // its best values on top (see betterEnd).
  function nextSort(sortKey, ascending, key) {
    if (sortKey === key) return {sortKey: key, ascending: !ascending};
    return {sortKey: key, ascending: betterEnd(key) === 'low'};
  }

  // The scale of one axis of the parallel coordinates: a value's height
  // between `bottom` (the axis' low end) and `top`, and back. Heights beyond
  // the axis read as its ends; an axis whose values are all equal puts them
  // half-way up.
  // With `lowOnTop` the axis runs the other way: its low end on top.
  function axisScale(extent, top, bottom, lowOnTop) {
    const [low, high] = extent;
    const up = (v) => (high > low ? (v - low) / (high - low) : 0.5);
    const fromTop = (y) => (Math.max(top, Math.min(bottom, y)) - top) / (bottom - top);
    if (lowOnTop) {
      return {
        y: (v) => top + up(v) * (bottom - top),
        value: (y) => low + fromTop(y) * (high - low),
      };
    }
    return {
      y: (v) => bottom - up(v) * (bottom - top),
      value: (y) => low + ((bottom - Math.max(top, Math.min(bottom, y))) / (bottom - top)) * (high - low),
    };
  }

  // The x of each of `count` axes spread over `width` with `side` free on both ends.
  function axisPositions(width, count, side) {
    return Array.from({length: count}, (_, i) => side + (count > 1 ? i * (width - 2 * side) / (count - 1) : 0));
  }

  // The colour of t in 0..1 on the ramp of the lines (#rrggbb stops, evenly
  // spaced), as 'rgb(r,g,b)'; t outside 0..1 takes the end's colour.
  function rampColour(ramp, t) {
    const x = Math.max(0, Math.min(1, t)) * (ramp.length - 1);
    const i = Math.min(ramp.length - 2, Math.floor(x));
    const a = ramp[i];
    const b = ramp[i + 1];
    const mix = (p) => Math.round(parseInt(a.slice(p, p + 2), 16) * (1 - (x - i)) + parseInt(b.slice(p, p + 2), 16) * (x - i));
    return 'rgb(' + mix(1) + ',' + mix(3) + ',' + mix(5) + ')';
  }

  // The level range of a rule-curve chart as [bottom, top]: every level of
  // `curves` and the full level, with room below for the lowest zone and
  // above for the full level's label.
  function levelDomain(curves, fullLevel) {
    let low = Infinity;
    let high = fullLevel;
    for (const curve of curves) {
      for (const level of curve) {
        if (level < low) low = level;
        if (level > high) high = level;
      }
    }
    const span = high - low;
    return [low - 0.08 * span, high + 0.06 * span];
  }

  // ------------------------------------------------ the description's levels in words

  // The season windows of the daily operation, by the keys of a reservoir's
  // bounds in the page's constants ({may_sep: [lower, upper], ...}).
  const SEASON_WINDOWS = [
    {key: 'may_sep', from: '1 May', to: '30 September'},
    {key: 'oct_dec', from: '1 October', to: '31 December'},
    {key: 'jan_apr', from: '1 January', to: '30 April'},
  ];

  // The season bounds of a reservoir in words: "240-248 m from 1 May to 30
  // September, 230-250 m from 1 October to 30 April" (October-December and
  // January-April told together when their bounds are the same).
  function seasonBoundsText(bounds) {
    const range = (pair) => pair[0] + '-' + pair[1] + ' m';
    const same = (a, b) => a[0] === b[0] && a[1] === b[1];
    const [summer, autumn, spring] = SEASON_WINDOWS;
    const parts = [range(bounds.may_sep) + ' from ' + summer.from + ' to ' + summer.to];
    if (same(bounds.oct_dec, bounds.jan_apr)) {
      parts.push(range(bounds.oct_dec) + ' from ' + autumn.from + ' to ' + spring.to);
    } else {
      parts.push(range(bounds.oct_dec) + ' from ' + autumn.from + ' to ' + autumn.to);
      parts.push(range(bounds.jan_apr) + ' from ' + spring.from + ' to ' + spring.to);
    }
    return parts.join(', ');
  }

  // The labels of the two levels that rule curves pass through, the
  // description's summer level and full level, each with the upper bound of
  // the season it belongs to, so that a label never claims a bound the
  // description does not have: "250 m: summer level, the upper bound 1
  // May-30 Sep", or "250 m: summer level (upper bound 1 May-30 Sep: 248 m)".
  function fixedLevelLabels(fixed, bounds) {
    const [summer, full] = fixed;
    const upper = (key) => bounds[key][1];
    const summerLabel = summer + ' m: summer level' + (summer === upper('may_sep')
      ? ', the upper bound 1 May-30 Sep' : ' (upper bound 1 May-30 Sep: ' + upper('may_sep') + ' m)');
    let fullLabel = full + ' m: full level';
    if (upper('oct_dec') === upper('jan_apr')) {
      fullLabel += full === upper('oct_dec') ? ', the upper bound 1 Oct-30 Apr'
        : ' (upper bound 1 Oct-30 Apr: ' + upper('oct_dec') + ' m)';
    } else {
      fullLabel += ' (upper bound 1 Oct-31 Dec: ' + upper('oct_dec') + ' m, 1 Jan-30 Apr: ' + upper('jan_apr') + ' m)';
    }
    return [summerLabel, fullLabel];
  }

  // A difference to the first candidate as the comparison shows it: its sign
  // (± for none), then its size with `digits` decimals.
  function differenceText(d, digits) {
    return (d > 0 ? '+' : d < 0 ? '−' : '±') + (Number.isNaN(d) ? '–' : Math.abs(d).toFixed(digits));
  }

  // The three values of a candidate evaluated again, turned the way
  // My_NSGA2.txt shows them (revenue, guarantee rate, spill rate: the model
  // minimises `base` minus the first two), so that a difference between two
  // candidates has the same sign as the difference of their file values.
  function recomputedValues(objectives, base) {
    if (!objectives) return null;
    return [base - objectives[0], base - objectives[1], objectives[2]];
  }

  // A value as the page shows it: six decimals, as in the result file.
  function shownValue(v) {
    if (v === null || v === undefined || Number.isNaN(v)) return '–';
    return v.toFixed(6);
  }

  // The full value of a double, 17 significant digits without trailing zeros
  // (as C's %.17g), for a title attribute, never for the text itself.
  function fullValue(v) {
    if (v === null || v === undefined || Number.isNaN(v)) return '';
    const text = v.toPrecision(17);
    return text.includes('.') && !text.includes('e') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
  }

  // Numbers in `text` with `digits` or more significant digits: none should be
  // visible on the page (full values belong in titles).
  function longNumbers(text, digits) {
    const limit = digits === undefined ? 14 : digits;
    const found = [];
    for (const token of text.match(/\d[\d.]*/g) || []) {
      const significant = token.replace(/\./g, '').replace(/^0+/, '');
      if (significant.length >= limit) found.push(token);
    }
    return found;
  }

  // The value of a series whose every value is the same, else null: such a
  // series is drawn with its value said, not as an apparently empty chart.
  function flatValue(values) {
    if (!values || !values.length) return null;
    const first = values[0];
    for (const v of values) if (v !== first) return null;
    return first;
  }

  // The operating years of a daily series that starts on 1 May of `startYear`:
  // each runs from 1 May to 30 April, as label '2008-09', first day index and
  // the index after its last day (the last year ends with the series).
  function operatingYears(days, startYear) {
    const years = [];
    const dayMs = 86400000;
    const origin = Date.UTC(startYear, 4, 1);
    for (let y = startYear; ; ++y) {
      const from = Math.round((Date.UTC(y, 4, 1) - origin) / dayMs);
      if (from >= days) break;
      const to = Math.min(days, Math.round((Date.UTC(y + 1, 4, 1) - origin) / dayMs));
      years.push({label: y + '-' + String((y + 1) % 100).padStart(2, '0'), from: from, to: to});
    }
    return years;
  }

  // The part of a daily series that the chosen span covers (all of it for none).
  function sliceDays(values, span) {
    return span ? values.slice(span.from, span.to) : values;
  }

  // Whether the daily operation is the same in every scenario that has it:
  // the embedded scenarios then refer to one output series and the same level
  // series (rulesim's operation does not depend on the market).
  function sameOperation(scenarios) {
    const present = scenarios.filter((s) => s.level !== null && s.output !== null);
    return present.length > 1 && present.every((s) =>
      s.output === present[0].output && JSON.stringify(s.level) === JSON.stringify(present[0].level));
  }

  // ------------------------------------------------ scenario discovery

  // The records of a discovery's candidate as its scatter draws them: their
  // values on the box's two main dimensions and whether the candidate met
  // its thresholds there ("met" or "missed").
  function discoveryPoints(candidate) {
    return candidate.x.map((x, i) => ({x: x, y: candidate.y[i], state: candidate.met[i] === '1' ? 'met' : 'missed'}));
  }

  // The box's limits on dimension `d` ({low, high}, null for an open side);
  // both null where the box does not restrict it (lifted limits do not count).
  function boxLimits(candidate, d) {
    const limit = candidate.limits.find((l) => l.kept && l.dimension === d);
    return limit ? {low: limit.low, high: limit.high} : {low: null, high: null};
  }

  // The box on the scatter's two dimensions as a rectangle: an open side runs
  // to the edge of `extentX` or `extentY` ([min, max] of the drawn records).
  function boxRectangle(candidate, axes, extentX, extentY) {
    const bx = boxLimits(candidate, axes[0]);
    const by = boxLimits(candidate, axes[1]);
    return {
      x: bx.low === null ? extentX[0] : bx.low, x2: bx.high === null ? extentX[1] : bx.high,
      y: by.low === null ? extentY[0] : by.low, y2: by.high === null ? extentY[1] : by.high,
    };
  }

  // The rows of the limits table: the kept limits, then the lifted ones, each
  // with the dimension's words and column, its bounds as text ("open" for an
  // open side), unit and quasi-p-value.
  function limitRows(discovery, candidate) {
    const bound = (v) => v === null ? 'open' : String(Number(v.toPrecision(6)));
    const kept = candidate.limits.filter((l) => l.kept).concat(candidate.limits.filter((l) => !l.kept));
    return kept.map((l) => {
      const dim = discovery.dimensions[l.dimension];
      return {
        dimension: dim.words + ' (' + dim.column + ')', column: dim.column, lower: bound(l.low), upper: bound(l.high),
        unit: dim.unit, quasi_p: l.quasi_p.toPrecision(3), kept: l.kept ? 'yes' : 'no, lifted as likely chance',
      };
    });
  }

  // What the scatter draws of the records: all of them, or every
  // `stride`-th from the first.
  function drawnRecordsText(records, stride, drawn) {
    if (!(stride > 1)) return 'All ' + countText(records) + ' records drawn.';
    return 'Every ' + countText(stride) + ordinal(stride).slice(String(stride).length) + ' of the ' + countText(records) +
      ' records drawn, from the first (' + countText(drawn) + ' points); the limits, coverage and density are of all records.';
  }

  // The trajectory's points: coverage and density in %, the step, and
  // whether it is the chosen box.
  function trajectoryPoints(candidate) {
    return candidate.steps.map((s, k) => ({
      step: k, records: s[0], misses: s[1], coverage: 100 * s[2], density: 100 * s[3], restricted: s[4],
      chosen: k === candidate.chosen_step,
    }));
  }

  return {
    nextSort, axisScale, axisPositions, rampColour, levelDomain, differenceText, sameOperation,
    MAX_SELECTED, decodeKnots, perScenario, scenarioCount, candidateRows, candidateCurves, axes, axisValue,
    frontValueNames,
    extent, setBrush, clearBrush, insideBrushes, filterRows, sortRows, listedRows, toggleSelection,
    differences, xinputText, commands, rangeText, recomputedValues, shownValue, fullValue,
    longNumbers, flatValue, operatingYears, sliceDays, SEASON_WINDOWS, seasonBoundsText, fixedLevelLabels,
    ROBUST_VALUES, VALUE_UNITS, robustnessTable, betterEnd, robustColumns, pessimisticKey, defaultRobustAxes,
    ranks, robustnessFlags, ordinal, ROBUST_CHART_LIMIT, candidateLabel, robustChartRows, countText,
    chartedText, thinnedText, historicalRegrets, robustRowChoices, robustRowStep,
    discoveryPoints, boxLimits, boxRectangle, limitRows, drawnRecordsText, trajectoryPoints,
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = ExplorerLogic;
