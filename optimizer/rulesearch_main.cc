// rulesearch: searches rule curves for the cascade with NSGA-II and writes the
// final population to My_NSGA2.txt. Takes no arguments; reads the data set
// from the working directory.
#include "rulesearch_run.h"

int main() {
  cascade::RulesearchSettings settings;
  settings.problem.data_dir = ".";
  // Before every evaluation the data files are stamped and read again only
  // when one changed, so a data file changed during the search counts from
  // the next evaluation on, as if every evaluation read the data set anew.
  settings.problem.reload = cascade::DataReload::when_changed;
  settings.problem.evaluation = cascade::evaluate_rule_fast;
  settings.problem.worker_count = cascade::default_worker_count();
  return cascade::run_rulesearch(settings);
}
