#!/usr/bin/env bash
# Checks rulereport's pages in headless Chromium (the Debian package, installed
# here when missing). Fails, never skips, when the browser cannot be had.
#
#   scripts/check_report_in_browser.sh REPORT_HTML [SCREENSHOT_PNG]
#       Renders a page, fails on any console error, page error or network
#       request, and writes a full-page screenshot when asked for.
#
#   scripts/check_report_in_browser.sh --explorer BUILD_DIR [SCREENSHOT_PNG]
#       Makes a small run on the sample data set with the programs of BUILD_DIR
#       (ruleopt on 12 candidates, rulepick, rulesim, rulereport) and drives the
#       candidate explorer: selects the rule of xinput.txt and a second
#       candidate through the table, compares the curves drawn with rulesim's
#       and the values shown with ruleeval's, brushes one axis and checks the
#       table's rows. The screenshot, when asked for, shows the explorer with
#       the two candidates compared (the README's is docs/report.png). Then
#       checks the page's model (window.cascadeModel) against the programs:
#       every candidate's and a few other rules' values against ruleeval's,
#       one candidate's daily series against rulesim's files, and prints the
#       time of one evaluation in the page and the page's size (skipped, with
#       a line saying so, for a page written without the model). Then
#       selects a candidate in the explorer, which becomes the daily
#       operation's rule shown, shows two candidates' daily operation from
#       the explorer ("Show its daily operation") and checks the charts against the model's series and, for
#       the simulated rule again, rulesim's files; the same on a page written
#       with --no-model (the simulated rule alone) and on a copy of the run
#       folder without rulesim's files. Then drives the rule editor: drags
#       an anchor of a candidate's curve with the mouse and checks the values
#       shown against the page's model, the saved xinput.txt against rulesim
#       --summary, undo and several edited rules, and that without WebAssembly
#       and on a page written with --no-model the section holds only its note.
#       Then writes a made-up robustness.csv for the run's candidates (the test
#       program write_robustness_fixture of BUILD_DIR) and checks the report's
#       robustness section and the explorer's robustness columns against it;
#       then runs rulerobust on the run's candidates with its records kept and
#       checks the section's regrets and their order against the candidates'
#       values on each record, and a rulerobust --discover run, whose box
#       limits on the page are checked against its discovery.csv.
#       Then makes the same small run on descriptions of 3 and 9 market
#       scenarios (the sample's cascade.toml and COR_PRICE.txt made to hold
#       that many) and checks that their reports carry no warning and that the
#       explorer and the page's model follow the description's scenarios; a
#       run on a generated 20-year data set with reservoir 1's summer bound
#       and the firm output changed, on which rulecheck names the summer
#       level and the initial storage and whose page states the changed
#       numbers in every label; and
#       a front of 2,000 candidates with a robustness.csv, whose robustness
#       chart draws the first of them and says how many; and a robust search
#       (ruleopt --records 3), whose front plots, parallel axes and table name
#       its measures, whose edited rules stay off its front, and whose
#       robustness.csv is labelled in-sample, and
#       out-of-sample once rulerobust has put it on records of another seed.
#
#   scripts/check_report_in_browser.sh --demo
#       Runs the quick demo (DEMO_QUICK=1 scripts/demo.sh) and checks that its
#       report carries no warning and draws the convergence chart, and checks
#       the page as REPORT_HTML below (keys, weighted names, the daily
#       selectors) and its discovery section's box limits against the
#       demo's discovery.csv; then changes one data file of a copy of the run
#       folder and checks that rulereport warns on standard error, fails with
#       --strict, and that the page names the change by the data set's
#       fingerprint.
#
# The browser is driven by playwright-core from report/js (installed
# by scripts/install_report_deps.sh --with-browser-driver when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
js="$root/report/js"
chromium=/usr/bin/chromium
name=check_report_in_browser.sh

# The browser, and a font with Chinese characters for the two summary file names.
packages=()
[[ -x "$chromium" ]] || packages+=(chromium)
fc-list :lang=zh 2>/dev/null | grep -q . || packages+=(fonts-wqy-microhei)
if (( ${#packages[@]} > 0 )); then
  echo "$name: installing ${packages[*]} with apt-get" >&2
  sudo_cmd=""
  [[ "$(id -u)" -eq 0 ]] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${packages[@]}" >/dev/null || true
fi
if [[ ! -x "$chromium" ]]; then
  echo "$name: FAILED: Chromium ($chromium, Debian package chromium) is not installed and could not be installed; the browser test cannot run" >&2
  exit 1
fi
if [[ ! -d "$js/node_modules/playwright-core" ]]; then
  "$root/scripts/install_report_deps.sh" --with-browser-driver
fi

profile="$(mktemp -d)"
cleanup=("$profile")
trap 'rm -rf "${cleanup[@]}"' EXIT

if [[ "${1:-}" == "--explorer" ]]; then
  build="$(cd "${2:?usage: $0 --explorer BUILD_DIR [SCREENSHOT_PNG]}" && pwd)"
  screenshot="${3:-}"
  run="$(mktemp -d)"
  cleanup+=("$run")
  cp "$root"/data/sample/*.txt "$run/"
  rm -f "$run/xinput.txt"
  started=$(date +%s%N)
  (
    cd "$run"
    "$build/optimizer/ruleopt" --seed 7 --population 12 --generations 4 --threads 2 \
      --history history.csv >/dev/null 2>&1
    "$build/tools/rulepick/rulepick" --position 2 --force >/dev/null
    "$build/simulator/rulesim"
    "$build/tools/rulereport/rulereport" . >/dev/null
  )
  [[ -z "$screenshot" ]] || mkdir -p "$(dirname "$screenshot")"
  node "$js/check_explorer.mjs" "$run/report.html" "$run" "$build/tools/ruleeval/ruleeval" \
    "$chromium" "$profile" ${screenshot:+"$screenshot"}
  node "$js/check_model.mjs" "$run/report.html" "$run" "$build/tools/ruleeval/ruleeval" \
    "$build/simulator/rulesim" "$chromium" "$profile"
  # Any candidate's operation on demand, from the page's model; the page
  # without its model; a folder without rulesim's series and curves.
  node "$js/check_operation.mjs" "$run/report.html" "$chromium" "$profile"
  unsimulated="$(mktemp -d)"
  cleanup+=("$unsimulated")
  cp -r "$run/." "$unsimulated/"
  rm -f "$unsimulated"/sce[0-9]*.txt "$unsimulated/rule_curves.txt" "$unsimulated/rule_curves2.txt"
  "$build/tools/rulereport/rulereport" "$run" --no-model --out "$unsimulated/no-model.html" >/dev/null
  node "$js/check_operation.mjs" "$unsimulated/no-model.html" "$chromium" "$profile"
  "$build/tools/rulereport/rulereport" "$unsimulated" >/dev/null 2>&1 ||
    { echo "$name: FAILED: rulereport on a folder without rulesim's files" >&2; exit 1; }
  node "$js/check_operation.mjs" "$unsimulated/report.html" "$chromium" "$profile" --no-files
  # The rule editor on the page with the model, then without WebAssembly and
  # on a page written without the model.
  edited="$(mktemp -d)"
  cleanup+=("$edited")
  "$build/tools/rulereport/rulereport" "$run" --no-model --out "$edited/no-model.html" >/dev/null
  node "$js/check_editor.mjs" "$run/report.html" "$run" "$build/simulator/rulesim" "$chromium" "$profile" \
    --absent "$edited/no-model.html"
  fixture="$build/tests/tools/write_robustness_fixture"
  if [[ ! -x "$fixture" ]]; then
    echo "$name: FAILED: $fixture not found; build the target write_robustness_fixture" >&2
    exit 1
  fi
  "$fixture" "$run" "revenue>=50,guarantee>=95,spill<=21.2"
  "$build/tools/rulereport/rulereport" "$run" --out "$run/robust.html" >/dev/null
  node "$js/check_robustness.mjs" "$run/robust.html" "$run" "$chromium" "$profile"
  # rulerobust itself on the run's candidates, its records kept: the regrets
  # the section shows first, and their order, against every candidate's
  # values on each record (ruleeval on each record's folder).
  real="$(mktemp -d)"
  cleanup+=("$real")
  cp -r "$run/." "$real/"
  rm -f "$real/robustness.csv" "$real/robust.html"
  "$build/tools/rulerobust/rulerobust" "$real" --records 4 --threads 2 --keep-records "$real/kept" \
    >/dev/null 2>"$real/stderr.txt" || { cat "$real/stderr.txt" >&2; exit 1; }
  "$build/tools/rulereport/rulereport" "$real" >/dev/null
  node "$js/check_robustness.mjs" "$real/report.html" "$real" "$chromium" "$profile" \
    --records "$real/kept" "$build/tools/ruleeval/ruleeval"
  # A discovery of every candidate over records of drawn factors: the box
  # limits the section shows against discovery.csv.
  found="$(mktemp -d)"
  cleanup+=("$found")
  cp -r "$run/." "$found/"
  rm -f "$found/robustness.csv" "$found/robust.html"
  "$build/tools/rulerobust/rulerobust" "$found" --records 40 --threads 2 --discover=all \
    --vary 'inflow-scale=0.7:1.3,market-level=0.9:1.1,season-shift=-20:20' \
    --require 'revenue>=50,guarantee>=95' --max-p 0.6 >/dev/null 2>"$found/stderr.txt" ||
    { cat "$found/stderr.txt" >&2; exit 1; }
  "$build/tools/rulereport/rulereport" "$found" --strict >/dev/null
  node "$js/check_discovery.mjs" "$found/report.html" "$found" "$chromium" "$profile"
  for scenarios in 3 9; do
    other="$(mktemp -d)"
    cleanup+=("$other")
    cp "$root"/data/sample/*.txt "$other/"
    rm -f "$other/xinput.txt"
    node "$js/scenario_folder.mjs" "$root/data/sample" "$other" "$scenarios"
    # A report of such a run carries no warning (--strict).
    (cd "$other" &&
      "$build/optimizer/ruleopt" --seed 7 --population 12 --generations 4 --threads 2 \
        --history history.csv >/dev/null 2>&1 &&
      "$build/tools/rulepick/rulepick" --position 2 --force >/dev/null &&
      "$build/simulator/rulesim" >/dev/null &&
      "$build/tools/rulereport/rulereport" . --strict >/dev/null) ||
      { echo "$name: FAILED: the run on $scenarios scenarios or its report (--strict)" >&2; exit 1; }
    node "$js/check_explorer.mjs" "$other/report.html" "$other" "$build/tools/ruleeval/ruleeval" \
      "$chromium" "$profile"
    node "$js/check_model.mjs" "$other/report.html" "$other" "$build/tools/ruleeval/ruleeval" \
      "$build/simulator/rulesim" "$chromium" "$profile"
    node "$js/check_report.mjs" "$other/report.html" "$profile/scenarios.png" "$chromium" "$profile"
  done
  # A planner's own 20-year data set with two numbers changed: reservoir 1's
  # summer bound and the firm output. rulecheck names the numbers that must
  # move with the bound, and the page states the changed numbers throughout.
  twenty="$(mktemp -d)"
  cleanup+=("$twenty")
  python3 "$root/data/make_sample_data.py" --years 20 --first-year 2000 "$twenty" >/dev/null
  rm -f "$twenty/xinput.txt"
  sed -i -e '/^\[reservoir1.may_sep\]/,/^\[/ s/^upper_level = 391.8$/upper_level = 390/' \
    -e 's/^firm_output = 617.5 /firm_output = 700 /' "$twenty/cascade.toml"
  checked="$("$build/tools/rulecheck/rulecheck" "$twenty" || true)"
  for words in 'warning: cascade.toml: reservoir1.summer_level 391.8 lies above reservoir1.may_sep.upper_level 390' \
    'warning: cascade.toml: reservoir1.initial_storage 3815.2 (10^6 m3) gives 391.8 m in TGRZV.txt, above reservoir1.may_sep.upper_level 390'; do
    grep -qF "$words" <<<"$checked" ||
      { echo "$name: FAILED: rulecheck on the changed 20-year set does not say: $words" >&2; echo "$checked" >&2; exit 1; }
  done
  (cd "$twenty" &&
    "$build/optimizer/ruleopt" --seed 7 --population 12 --generations 2 --threads 2 >/dev/null 2>&1 &&
    "$build/tools/rulepick/rulepick" --position 2 >/dev/null &&
    "$build/simulator/rulesim" >/dev/null &&
    "$build/tools/rulereport/rulereport" . >/dev/null) ||
    { echo "$name: FAILED: the run on the changed 20-year set or its report" >&2; exit 1; }
  node "$js/check_labels.mjs" "$twenty/report.html" "$twenty" "$chromium" "$profile"
  large="$(mktemp -d)"
  cleanup+=("$large")
  cp "$root"/data/sample/*.txt "$large/"
  rm -f "$large/xinput.txt"
  (cd "$large" && "$build/optimizer/ruleopt" --seed 7 --population 2000 --generations 1 --threads 2 >/dev/null 2>&1)
  "$fixture" "$large" "revenue>=50,guarantee>=95,spill<=21.2"
  # Only the result file and robustness.csv: the report notes the rest missing.
  "$build/tools/rulereport/rulereport" "$large" --threads 2 >/dev/null 2>"$large/stderr.txt" ||
    { cat "$large/stderr.txt" >&2; exit 1; }
  node "$js/check_robustness.mjs" "$large/report.html" "$large" "$chromium" "$profile"
  # A robust search (ruleopt --records) on the sample: the front's axes name
  # its measures and its robustness.csv is labelled in-sample; then the same
  # front on fresh records (another seed), labelled out-of-sample.
  robust="$(mktemp -d)"
  cleanup+=("$robust")
  cp "$root"/data/sample/*.txt "$robust/"
  rm -f "$robust/xinput.txt"
  (cd "$robust" &&
    "$build/optimizer/ruleopt" --seed 1 --population 8 --generations 2 --records 3 --threads 2 \
      --objectives mean_revenue,p10_guarantee,p90_spill >/dev/null 2>&1 &&
    "$build/tools/rulereport/rulereport" . >/dev/null 2>&1) ||
    { echo "$name: FAILED: the robust search on the sample or its report" >&2; exit 1; }
  node "$js/check_robust_search.mjs" "$robust/report.html" "$robust" "$chromium" "$profile"
  # Its rules edited in the page: the values of the data set's own record, not on the front.
  node "$js/check_editor.mjs" "$robust/report.html" "$robust" "$build/simulator/rulesim" "$chromium" "$profile"
  "$build/tools/rulerobust/rulerobust" "$robust" --records 2 --seed 2 --threads 2 >/dev/null 2>&1
  "$build/tools/rulereport/rulereport" "$robust" >/dev/null 2>&1
  node "$js/check_robust_search.mjs" "$robust/report.html" "$robust" "$chromium" "$profile"
  echo "$name: explorer test (runs, reports and browser) took $(( ($(date +%s%N) - started) / 1000000 )) ms"
  exit 0
fi

if [[ "${1:-}" == "--demo" ]]; then
  log="$(mktemp)"
  cleanup+=("$log")
  DEMO_QUICK=1 "$root/scripts/demo.sh" >"$log" 2>&1 || { cat "$log"; exit 1; }
  run="$(sed -n 's/^Run folder: //p' "$log")"
  cleanup+=("$run")
  node "$js/check_warnings.mjs" "$run/report.html" none "$chromium" "$profile"
  node "$js/check_report.mjs" "$run/report.html" "$profile/demo.png" "$chromium" "$profile"
  node "$js/check_discovery.mjs" "$run/report.html" "$run" "$chromium" "$profile"
  changed="$(mktemp -d)"
  cleanup+=("$changed")
  cp -r "$run/." "$changed/"
  # The inflow to reservoir 1 on the first day a tenth higher: another data set.
  awk 'NR == 1 { $1 = $1 * 1.1 } { print }' "$run/qintenday.txt" >"$changed/qintenday.txt"
  status=0
  "$root/build/release/tools/rulereport/rulereport" "$changed" --strict \
    >/dev/null 2>"$changed/stderr.txt" || status=$?
  if [[ $status -ne 1 ]] || ! grep -q '^rulereport: warning: The data set in this folder is not the one the search ran on' "$changed/stderr.txt"; then
    echo "$name: FAILED: rulereport --strict on a changed data set exited $status with:" >&2
    cat "$changed/stderr.txt" >&2
    exit 1
  fi
  node "$js/check_warnings.mjs" "$changed/report.html" data-set "$chromium" "$profile"
  exit 0
fi

report="${1:?usage: $0 REPORT_HTML [SCREENSHOT_PNG] | --explorer BUILD_DIR [SCREENSHOT_PNG]}"
screenshot="${2:-$profile/page.png}"
if [[ ! -f "$report" ]]; then
  echo "$name: $report not found" >&2
  exit 1
fi
mkdir -p "$(dirname "$screenshot")"
node "$js/check_report.mjs" "$report" "$screenshot" "$chromium" "$profile"
