#!/usr/bin/env bash
# Builds in Release and times the cascade model on the sample data set: the
# literal evaluation (data set read anew, six full scenario runs) against the
# fast one, their ratio measured in the same run, and the projected wall time
# of a full rulesearch run. Then the same 24 rules one at a time and in groups
# (several rules per worker, side by side): evaluations per second on one
# thread for every group size, and through the search's batch evaluator, on a
# generation's 200 rules, on one and two threads, with the ratios measured in
# the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target cascade_bench >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bench/cascade_bench" --benchmark_min_time=2 --benchmark_out="$json" \
  --benchmark_out_format=json "$@"

group_size=$(sed -n 's/^constexpr int GROUP_SIZE = \([0-9]*\);.*/\1/p' "$root/model/grouped_evaluation.h")

python3 - "$json" "$(nproc)" "$group_size" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
threads = int(sys.argv[2])
group = int(sys.argv[3])
def ms(name):
    b = runs[name]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale
literal = ms("BM_LoadAndEvaluateLiteral")
fast = ms("BM_EvaluateRuleFast")
# A search evaluates 200 initial rules and 200 children per generation plus the
# children made after the last one (501 batches); parents keep their objectives.
evaluations = 200 + 501 * 200
print()
print(f"literal evaluation (read data set + six scenario runs): {literal:8.3f} ms  = {1000 / literal:8.1f} evaluations/s")
print(f"fast evaluation:                                         {fast:8.3f} ms  = {1000 / fast:8.1f} evaluations/s")
print(f"ratio literal / fast on one thread:                      {literal / fast:8.1f} x")
print(f"projected full search: {evaluations} evaluations on {threads} threads = "
      f"{evaluations * fast / 1000 / threads:.0f} s (literal, 300400 evaluations on one thread: "
      f"{300400 * literal / 1000 / 3600:.1f} h)")

def rate(name):
    return runs[name]["items_per_second"]
single = rate("BM_RuleSetSingle")
print()
print("the same 24 rules, one thread (CPU time):")
print(f"  one rule at a time:           {single:8.1f} evaluations/s")
for g in range(1, 9):
    r = rate(f"BM_RuleSetGrouped/{g}")
    mark = "  <- GROUP_SIZE" if g == group else ""
    print(f"  groups of {g}:                  {r:8.1f} evaluations/s  ratio {r / single:5.2f} x{mark}")
print("a generation's 200 rules through the batch evaluator (wall time):")
for workers in (1, 2):
    one = rate(f"BM_ProblemBatch/{workers}/1/0/real_time")
    grouped = rate(f"BM_ProblemBatch/{workers}/{group}/0/real_time")
    watched = rate(f"BM_ProblemBatch/{workers}/{group}/1/real_time")
    print(f"  {workers} thread(s): one at a time {one:8.1f}/s, groups of {group} {grouped:8.1f}/s, "
          f"ratio {grouped / one:5.2f} x; data set watched for changes (rulesearch) "
          f"{watched:8.1f}/s, ratio to read once (ruleopt) {watched / grouped:5.3f}")
PY
