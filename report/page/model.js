// The cascade model compiled for the browser, when the page carries it:
// window.cascadeModel evaluates and simulates any rule on the run's data set.
