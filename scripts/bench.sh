#!/usr/bin/env bash
# Builds in Release and times the cascade model on the sample data set: the
# literal evaluation (data set read anew, six full scenario runs) against the
# fast one, their ratio measured in the same run, and the projected wall time
# of a full rulesearch run. Then the same 24 rules one at a time and in groups
# (several rules per worker, side by side): evaluations per second on one
# thread for every group size, and through the search's batch evaluator, on a
# generation's 200 rules, on one and two threads, with the ratios measured in
# the same run.
# The grouped evaluation with the built-in numbers and with the sample's
# cascade.toml follows, and with --against REV (a commit, e.g. the one before
# a change) the same rules on REV's code, built in a worktree of its own and
# timed side by side with this one in the same run, with the ratio.
#
# Usage: scripts/bench.sh [--against REV] [benchmark options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

against=""
if [ "${1:-}" = "--against" ]; then
  [ $# -ge 2 ] || { echo "bench.sh: --against needs a commit" >&2; exit 2; }
  against=$2
  shift 2
  git -C "$root" rev-parse --verify --quiet "$against^{commit}" >/dev/null ||
    { echo "bench.sh: --against $against is not a commit of this repository" >&2; exit 2; }
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target cascade_bench >/dev/null

json=$(mktemp)
other=""
trap 'rm -f "$json"; [ -z "$other" ] || git -C "$root" worktree remove --force "$other"' EXIT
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

described=$(python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
built_in = runs["BM_RuleSetDescribed/0"]["items_per_second"]
sample = runs["BM_RuleSetDescribed/1"]["items_per_second"]
print(f"grouped, built-in numbers {built_in:8.1f} evaluations/s, sample cascade.toml "
      f"{sample:8.1f} evaluations/s, ratio {sample / built_in:5.3f}")
PY
)
echo
echo "$described"

[ -n "$against" ] || exit 0
# REV's code in a worktree of its own, its bench built there. Then both benches
# run at the same time, each pinned to a core of its own, and swap cores every
# round: whatever else the machine does slows both alike, and each pair gives a
# ratio. Six pairs, three on each placement, so that a faster core favours
# each side equally often; their geometric mean is printed (one core: one
# after the other).
other=$(mktemp -d "${TMPDIR:-/tmp}/cascade-bench-XXXXXX")
rmdir "$other"
git -C "$root" worktree add --detach --quiet "$other" "$against"
cmake -S "$other" -B "$other/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$other/build" -j "$(nproc)" --target cascade_bench >/dev/null
filter='BM_RuleSetSingle$|BM_RuleSetGrouped/'"$group_size"'$'
pairs=()
for round in 1 2 3 4 5 6; do
  before_core=$(( round % 2 ))
  now_core=$(( 1 - before_core ))
  run_on() {  # core, bench, output
    if [ "$(nproc)" -ge 2 ]; then
      taskset -c "$1" "$2" --benchmark_filter="$filter" --benchmark_min_time=3 \
        --benchmark_out="$3" --benchmark_out_format=json >/dev/null 2>&1
    else
      "$2" --benchmark_filter="$filter" --benchmark_min_time=3 --benchmark_out="$3" \
        --benchmark_out_format=json >/dev/null 2>&1
    fi
  }
  if [ "$(nproc)" -ge 2 ]; then
    run_on "$before_core" "$other/build/bench/cascade_bench" "$json.before.$round" &
    run_on "$now_core" "$build/bench/cascade_bench" "$json.now.$round"
    wait
  else
    run_on 0 "$other/build/bench/cascade_bench" "$json.before.$round"
    run_on 0 "$build/bench/cascade_bench" "$json.now.$round"
  fi
  pairs+=("$json.before.$round" "$json.now.$round")
done
python3 - "$against" "$group_size" "${pairs[@]}" <<'PY'
import json, math, statistics, sys
against, group, files = sys.argv[1], sys.argv[2], sys.argv[3:]
def rates(path):
    return {b["name"]: b["items_per_second"] for b in json.load(open(path))["benchmarks"]}
print()
print(f"against {against}: both at once on cores of their own, six pairs (evaluations/s on one thread):")
def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))
for name, label in (("BM_RuleSetSingle", "one rule at a time"),
                    (f"BM_RuleSetGrouped/{group}", f"groups of {group}")):
    before = [rates(files[i])[name] for i in range(0, len(files), 2)]
    now = [rates(files[i])[name] for i in range(1, len(files), 2)]
    ratios = [n / b for b, n in zip(before, now)]
    print(f"  {label:20s} {against}: median {statistics.median(before):7.1f}   now: median "
          f"{statistics.median(now):7.1f}   ratio now / before: {geometric_mean(ratios):5.3f} "
          f"(geometric mean of the pairs, {min(ratios):5.3f} .. {max(ratios):5.3f})")
PY
rm -f "$json".before.* "$json".now.*
