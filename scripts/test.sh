#!/usr/bin/env bash
# Builds cascade-rules and runs every test in an optimised build, the report
# in headless Chromium, then the tests again in a build under
# AddressSanitizer and UndefinedBehaviorSanitizer (all but the long
# comparisons and full-size runs, see below).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup.sh"
# The charting runtime that installing rulereport carries (the install and
# package tests skip themselves without it).
[ -f "$root/report/js/node_modules/vega/build/vega.min.js" ] ||
  "$root/scripts/install_report_deps.sh" ||
  echo "The charting runtime could not be installed: the install and package tests are skipped."

# run_suite BUILD_DIR "CTEST_OPTIONS" CMAKE_OPTIONS...
run_suite() {
  local dir=$1 tests=$2
  shift 2
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # shellcheck disable=SC2086  # the ctest options are words
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" $tests
}

echo "== optimised build"
run_suite "$root/build/release" "" -DCMAKE_BUILD_TYPE=Release
# The page's own logic (node --test) runs in both suites through CTest.
echo "== the report explorer and its robustness section in headless Chromium"
"$root/scripts/check_report_in_browser.sh" --explorer "$root/build/release"
echo "== the quick demo's report has no warning; a changed data set is named by its fingerprint"
"$root/scripts/check_report_in_browser.sh" --demo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
# -O1 with line tables: the sanitizers report file and line, and the build
# compiles in about 60 % of the time of -O2 -g. The two comparisons of the
# whole sample data set with the reference model (a minute under the
# sanitizers) and the full-size runs of rulesearch and ruleopt (some 30 s of
# one core optimised, minutes under the sanitizers) are left to the optimised
# run: the same code runs under the sanitizers on the small fixture, in
# short searches and in the models' corners.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/build/sanitize" "-E EqualsTheReferenceOnTheSampleDataSet|RuleoptFullRun" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCASCADE_SANITIZE=ON \
  -DCASCADE_BUILD_BENCH=OFF
echo "All tests passed."
