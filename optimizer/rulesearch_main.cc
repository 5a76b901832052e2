// rulesearch: searches rule curves for the cascade with NSGA-II and writes the
// final population to My_NSGA2.txt. Takes no arguments; reads the data set
// from the working directory.
#include "rulesearch_run.h"

int main() {
  cascade::RulesearchSettings settings;
  settings.problem.data_dir = ".";
  // Every evaluation reads the data set anew, so a data file changed during the
  // search counts from the next evaluation on.
  settings.problem.reload = cascade::DataReload::every_evaluation;
  settings.problem.worker_count = cascade::default_worker_count();
  return cascade::run_rulesearch(settings);
}
