// Convergence of the search from history.csv: hypervolume and front size per
// generation (of a long history, the rows rulereport kept, as the subtitle says).

function historyRows() {
  const h = report.history;
  return h.generation.map((g, i) => ({
    generation: g, evaluations: h.evaluations[i], seconds: h.seconds[i], front_size: h.front_size[i],
    ideal: [h.best_revenue[i], h.best_guarantee[i], h.least_spill[i]].map(number).join(', '),
    hypervolume: h.hypervolume[i],
  }));
}

const TIP_HISTORY = [
  {field: 'generation', type: 'quantitative', title: 'Generation'},
  {field: 'evaluations', type: 'quantitative', title: 'Evaluations so far', format: ','},
  {field: 'seconds', type: 'quantitative', title: 'Seconds', format: '.1f'},
  {field: 'front_size', type: 'quantitative', title: 'First front size'},
  {field: 'hypervolume', type: 'quantitative', title: 'Hypervolume', format: '.6g'},
  {field: 'ideal', type: 'nominal', title: 'Best weighted revenue, guarantee rate, least spill'},
];

function historyChart(field, title, yTitle, colour) {
  const h = report.history;
  const thinned = X.thinnedText(h.every, h.rows, h.generation.length);
  return {
    title: thinned.length ? {text: title, subtitle: thinned} : {text: title},
    width: 'container',
    height: 260,
    data: {values: historyRows()},
    layer: [
      {
        mark: {type: 'line', color: colour, strokeWidth: 1.6, point: {size: 14, color: colour}},
        encoding: {
          x: {field: 'generation', type: 'quantitative', title: 'Generation'},
          y: {field: field, type: 'quantitative', title: yTitle, scale: {zero: false}},
          tooltip: TIP_HISTORY,
        },
      },
    ],
  };
}

function drawHistory() {
  if (!report.history || report.history.generation.length === 0) return;
  draw('history-hv', historyChart('hypervolume', 'Hypervolume of the first front', 'Hypervolume (normalised, see the notes)', '#1f5fa8'));
  draw('history-front', historyChart('front_size', 'Size of the first front', 'Candidates on the first front', '#e08214'));
}

