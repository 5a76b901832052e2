// Writes a made-up robustness.csv into a run folder, for the report's browser
// check (scripts/check_report_in_browser.sh --explorer): the candidates of its
// My_NSGA2.txt with spreads made up from their values, the best candidate on
// the historical record faring worst over the records.
//
//   write_robustness_fixture RUN_FOLDER [REQUIRE]
#include <cstdio>

#include "robustness_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: write_robustness_fixture RUN_FOLDER [REQUIRE]\n", stderr);
    return 2;
  }
  if (auto error = tools_test::write_fixture_robustness(argv[1], argc == 3 ? argv[2] : "")) {
    std::fprintf(stderr, "write_robustness_fixture: %s\n", error->c_str());
    return 2;
  }
  return 0;
}
