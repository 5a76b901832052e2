#!/usr/bin/env bash
# The whole job on the bundled sample data set: search, pick the balanced
# compromise, simulate it, write the report. Builds in Release first and works
# in a fresh run folder outside the repository.
#   DEMO_QUICK=1 scripts/demo.sh   searches with ruleopt on a small population
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/setup.sh"
if ! command -v npm >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q npm
fi
"$root/scripts/install_report_deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target rulesearch ruleopt rulepick rulesim rulereport >/dev/null

run=$(mktemp -d /tmp/cascade-run.XXXXXX)
find "$root/data/sample" -maxdepth 1 -name '*.txt' ! -name xinput.txt -exec cp {} "$run" \;
cd "$run"
echo "Run folder: $run"

if [ "${DEMO_QUICK:-0}" = 1 ]; then
  echo "Searching (ruleopt, 60 rules x 60 generations, seed 1)..."
  "$build/optimizer/ruleopt" --seed 1 --population 60 --generations 60 --history history.csv
else
  echo "Searching (rulesearch, 200 rules x 500 generations; progress lines in rulesearch.log)..."
  status=0
  "$build/optimizer/rulesearch" > rulesearch.log || status=$?
  # A complete rulesearch run ends with exit status 1.
  if [ "$status" -ne 1 ]; then
    cat rulesearch.log
    exit 1
  fi
fi

"$build/tools/rulepick/rulepick" --criterion balanced
"$build/simulator/rulesim"
"$build/tools/rulereport/rulereport" .

echo
echo "The 28 result files of rulesim are in $run"
echo "Weighted results of the picked rule (revenue, guarantee %, spill %, generation, price gap):"
tr -d '\0' < "$(printf '\266\340\307\351\276\260\275\341\271\373\267\326\316\366.txt')"
echo
echo "Report: $run/report.html"
