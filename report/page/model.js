// The cascade model compiled for the browser, when the page carries it:
// window.cascadeModel evaluates and simulates any rule on the run's data set
// and description, with the same arithmetic as the programs. Every page has
// window.cascadeModel; its `ready` promise rejects, with the reason, where the
// model cannot be used (not carried, the data set is not the search's,
// WebAssembly switched off or failing), and the page then works without it.

const GENE_COUNT = 48;

// The 48 genes as doubles, or an Error that says what is wrong with them.
function checkedGenes(genes) {
  if (!genes || typeof genes.length !== 'number' || genes.length !== GENE_COUNT) {
    throw new Error('a rule has ' + GENE_COUNT + ' genes, not ' + (genes && genes.length));
  }
  const values = Float64Array.from(genes, Number);
  values.forEach((g, i) => {
    if (!(g >= 0 && g <= 1)) throw new Error('gene ' + i + ' is ' + genes[i] + ', not a number in [0, 1]');
  });
  return values;
}

// Why the page cannot use its model, or null when it can try.
function modelUnavailable() {
  const model = report.model || {state: 'absent', note: 'This page carries no model.'};
  if (model.state !== 'on') return model.note;
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    return 'This browser has WebAssembly switched off, so the page cannot run its model: no rule editor, and the daily operation shows the simulated rule only.';
  }
  if (typeof createCascadeModel !== 'function' || !document.getElementById('model-files')) {
    return 'The page\'s model is missing from this file.';
  }
  return null;
}

// Text into the module's memory, as UTF-8 with its length; the caller frees it.
function moduleText(module, text) {
  const length = module.lengthBytesUTF8(text);
  const at = module._malloc(length + 1);
  module.stringToUTF8(text, at, length + 1);
  return {at: at, length: length};
}

// Hands the run's data files and description to the module and loads them.
function loadModelData(module, handle) {
  const carried = JSON.parse(document.getElementById('model-files').textContent);
  for (const name of Object.keys(carried.files)) {
    const file = moduleText(module, name);
    const text = moduleText(module, carried.files[name]);
    const added = module._page_model_add_file(handle, file.at, text.at, text.length);
    module._free(file.at);
    module._free(text.at);
    if (!added) throw new Error(module.UTF8ToString(module._page_model_message(handle)));
  }
  const description = moduleText(module, carried.description);
  const loaded = module._page_model_load(handle, description.at, description.length);
  module._free(description.at);
  if (!loaded) throw new Error('The page\'s model could not read the run\'s data: ' + module.UTF8ToString(module._page_model_message(handle)));
}

// The calls the page and a user's script make once the module is loaded.
function modelCalls(module, handle, timing) {
  const genesAt = module._malloc(GENE_COUNT * 8);
  const scenarios = module._page_model_scenarios(handle);
  const days = module._page_model_days(handle);
  const setGenes = (genes) => module.HEAPF64.set(checkedGenes(genes), genesAt / 8);
  const copy = (at, count) => Float64Array.from(module.HEAPF64.subarray(at / 8, at / 8 + count));
  const timed = (work) => {
    const start = performance.now();
    const result = work();
    timing.micros = (performance.now() - start) * 1000;
    return result;
  };
  const details = (genes) => timed(() => {
    setGenes(genes);
    const at = module._page_model_evaluate(handle, genesAt) / 8;
    const heap = module.HEAPF64;
    const perScenario = [];
    for (let k = 1; k <= scenarios; ++k) {
      perScenario.push({revenue: heap[at + 3 * k], guarantee: heap[at + 3 * k + 1], spill: heap[at + 3 * k + 2]});
    }
    return {values: [heap[at], heap[at + 1], heap[at + 2]], scenarios: perScenario};
  });
  const curvesOf = (r) => [1, 2, 3, 4].map((c) => copy(module._page_model_curve(handle, r, c), 367));
  const curves = (genes) => timed(() => {
    setGenes(genes);
    module._page_model_draw_curves(handle, genesAt);
    return {res1: curvesOf(1), res2: curvesOf(2)};
  });
  const simulate = (genes) => timed(() => {
    setGenes(genes);
    module._page_model_simulate(handle, genesAt);
    const series = (kind, index) => copy(module._page_model_series(handle, kind, index), days);
    const price = [];
    for (let k = 1; k <= scenarios; ++k) price.push(series(3, k));
    return {
      level: [1, 2, 3].map((r) => series(0, r)),
      release: [1, 2, 3].map((r) => series(1, r)),
      output: series(2, 0),
      price: price,
      curves: {res1: curvesOf(1), res2: curvesOf(2)},
    };
  });
  return {
    evaluate: (genes) => details(genes).values,
    details: details,
    simulate: simulate,
    curves: curves,
    micros: () => timing.micros,
  };
}

// The loaded module. The factory gives either a promise of it or the module
// with a promise of itself in `ready`, by how the module is compiled.
function loadedModule() {
  const made = createCascadeModel();
  return typeof made.then === 'function' ? made : made.ready;
}

function startModel() {
  const timing = {micros: 0};
  const model = {state: 'loading', reason: ''};
  const off = (reason) => {
    model.state = 'off';
    model.reason = reason;
    return Promise.reject(new Error(reason));
  };
  const unavailable = modelUnavailable();
  model.ready = unavailable ? off(unavailable) : Promise.resolve().then(loadedModule).then((module) => {
    const handle = module._page_model_new();
    loadModelData(module, handle);
    Object.assign(model, modelCalls(module, handle, timing));
    model.state = 'on';
  }).catch((error) => off(error.message || String(error)));
  // A page that never uses the model must not report the rejection.
  model.ready.catch(() => {});
  window.cascadeModel = model;
  return model;
}

const MODEL = startModel();
