#!/usr/bin/env bash
# Builds in Release and times the cascade model on the sample data set: the
# literal evaluation (data set read anew, six full scenario runs) against the
# fast one, their ratio measured in the same run, and the projected wall time
# of a full rulesearch run.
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

python3 - "$json" "$(nproc)" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
threads = int(sys.argv[2])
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
PY
