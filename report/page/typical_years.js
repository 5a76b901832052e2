// The revenue of the typical years per market scenario.

function drawTypicalYears() {
  if (!report.typical_years) return;
  const rows = [];
  report.typical_years.forEach((years, i) => years.forEach((revenue, t) => rows.push({
    scenario: 'Scenario ' + (i + 1), weight: C.weights[i], year: TYPICAL_YEARS[t], revenue: revenue,
  })));
  draw('typical-chart', {
    title: {text: 'Revenue of the typical years per market scenario'},
    width: 'container',
    height: 300,
    data: {values: rows},
    mark: {type: 'bar', tooltip: true},
    encoding: {
      x: {field: 'scenario', type: 'nominal', title: 'Market scenario', axis: {labelAngle: 0}},
      xOffset: {field: 'year', type: 'nominal', sort: TYPICAL_YEARS},
      y: {field: 'revenue', type: 'quantitative', title: 'Revenue in the year (' + REVENUE_UNIT + ')'},
      color: {field: 'year', type: 'nominal', title: 'Typical year', sort: TYPICAL_YEARS,
        scale: {range: ['#1f5fa8', '#e08214', '#2a7f62']}, legend: {orient: 'bottom', direction: 'horizontal', labelLimit: 400}},
      tooltip: [
        {field: 'scenario', title: 'Scenario'},
        {field: 'weight', title: 'Weight'},
        {field: 'year', title: 'Typical year'},
        {field: 'revenue', type: 'quantitative', title: 'Revenue (' + REVENUE_UNIT + ')', format: '.6g'},
      ],
    },
  });
}
