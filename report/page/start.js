// Draws every view once the page is loaded, and marks <body data-charts>
// "ready" when all are drawn, or "failed".

function showVersions() {
  const element = document.getElementById('runtime-versions');
  if (element) {
    element.textContent = 'Vega ' + vega.version + ', Vega-Lite ' + vegaLite.version + ' and vega-embed ' + vegaEmbed.version;
  }
}

try {
  showVersions();
  showFacts();
  setUpExplorer();
  drawFront();
  drawRobustness();
  drawDiscovery();
  drawCurves();
  setUpDaily();
  drawTypicalYears();
  drawHistory();
} catch (error) {
  failed(error);
  return;
}
Promise.all(pending).then(() => {
  listenForPicks('front-scatter');
  listenForPicks('front-pairs');
  updateFrontPlots();
  document.body.dataset.charts = 'ready';
}, failed);
