#!/usr/bin/env bash
# The whole job on the bundled sample data set: search, pick the balanced
# compromise, simulate it, test the front on synthetic inflow records, find
# where the compromise misses its thresholds (scenario discovery), write the
# report. Builds in Release first and works
# in a fresh run folder outside the repository.
#   DEMO_QUICK=1 scripts/demo.sh   searches on a small population (a minute)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/setup.sh"
if ! command -v npm >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q npm
fi
# The charting runtime the report carries, when it is not installed yet.
[ -f "$root/report/js/node_modules/vega/build/vega.min.js" ] ||
  "$root/scripts/install_report_deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target ruleopt rulepick rulesim rulerobust rulereport >/dev/null

run=$(mktemp -d /tmp/cascade-run.XXXXXX)
# The data files and the cascade's description (cascade.toml), without the sample rule.
find "$root/data/sample" -maxdepth 1 \( -name '*.txt' -o -name cascade.toml \) ! -name xinput.txt \
  -exec cp {} "$run" \;
cd "$run"
echo "Run folder: $run"

# ruleopt runs rulesearch's own search (same engine, operators and sizes; with
# --seed S it writes byte for byte what rulesearch started at clock second S
# writes) and also keeps the history the report draws its convergence from.
if [ "${DEMO_QUICK:-0}" = 1 ]; then
  echo "Searching (ruleopt, 60 rules x 60 generations, seed 1)..."
  "$build/optimizer/ruleopt" --seed 1 --population 60 --generations 60 --history history.csv
else
  seed=$(date +%s)
  echo "Searching (ruleopt: rulesearch's search, 200 rules x 500 generations, seed $seed;"
  echo "the same My_NSGA2.txt as rulesearch started at that second, plus history.csv)..."
  "$build/optimizer/ruleopt" --seed "$seed" --history history.csv
fi

"$build/tools/rulepick/rulepick" --criterion balanced
"$build/simulator/rulesim" --summary
echo "Testing every candidate on 100 synthetic inflow records (rulerobust, bootstrap, seed 1)..."
"$build/tools/rulerobust/rulerobust" --records 100 --seed 1 \
  --require 'revenue>=48,guarantee>=95,spill<=23'
echo "Where the balanced compromise misses its thresholds: 1,000 records of drawn factors (rulerobust --discover)..."
"$build/tools/rulerobust/rulerobust" --records 1000 --seed 1 --require 'revenue>=48,guarantee>=90' \
  --vary 'inflow-scale=0.7:1.2,season-shift=-20:20,spread=0.8:1.3,market-level=0.9:1.1' --discover
"$build/tools/rulereport/rulereport" .

echo
echo "The 28 result files of rulesim, robustness.csv, records.csv and discovery.csv are in $run"
echo "Report: $run/report.html"
