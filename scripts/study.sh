#!/usr/bin/env bash
# A study: ruleopt on K seeds, one run after the other (each on every core),
# each in its own run folder with its search history. Prints per seed the
# final hypervolume of the first front and the wall time, then the median and
# the spread (smallest to largest) over the seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<EOF
Usage: scripts/study.sh [options] [DATA_DIR]

Runs ruleopt once per seed on the data set in DATA_DIR (default: data/sample),
in sequence, each run on every core.

Options:
  --seeds K         number of seeds (default 3): FIRST, FIRST+1, ..., FIRST+K-1
  --first-seed N    first seed (default 1)
  --population N    population of every run (default 40)
  --generations N   generations of every run (default 30)
  --threads N       threads of every run (default: every hardware thread)
  --out DIR         study folder (default: study-YYYYmmdd-HHMMSS in the working
                    directory); run k goes to DIR/seed-N with My_NSGA2.txt,
                    history.csv and ruleopt.log (its progress and messages)
  --ruleopt PATH    the ruleopt program (default: build/release/optimizer/ruleopt
                    of this checkout, as scripts/test.sh builds it, else ruleopt
                    on the PATH)
  --help            show this text

The hypervolume is the last row of each run's history.csv: the exact volume
that the first front dominates after ruleopt's fixed normalisation, against
the reference point (1.1, 1.1, 1.1) (see ruleopt --help), so runs compare.
Exit status: 0 when every run completed; otherwise that of the first failed
run, after its message.
EOF
}

fail() {
  echo "study.sh: $*" >&2
  exit 2
}

whole_number() { [[ $2 =~ ^[0-9]+$ ]] || fail "$1 '$2' is not a whole number"; }

seeds=3
first_seed=1
population=40
generations=30
threads=""
out=""
ruleopt=""
data=""

while [ $# -gt 0 ]; do
  case $1 in
    --seeds) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; seeds=$2; shift 2 ;;
    --first-seed) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; first_seed=$2; shift 2 ;;
    --population) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; population=$2; shift 2 ;;
    --generations) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; generations=$2; shift 2 ;;
    --threads) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; threads=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || fail "$1 needs a value"; out=$2; shift 2 ;;
    --ruleopt) [ $# -ge 2 ] || fail "$1 needs a value"; ruleopt=$2; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    -*) fail "unknown option '$1' (scripts/study.sh --help lists the options)" ;;
    *) [ -z "$data" ] || fail "more than one data folder: '$data' and '$1'"; data=$1; shift ;;
  esac
done

[ "$seeds" -ge 1 ] || fail "--seeds must be at least 1"
data=${data:-$root/data/sample}
[ -d "$data" ] || fail "data folder '$data' does not exist"
data=$(cd "$data" && pwd)

if [ -z "$ruleopt" ]; then
  if [ -x "$root/build/release/optimizer/ruleopt" ]; then
    ruleopt=$root/build/release/optimizer/ruleopt
  elif command -v ruleopt > /dev/null; then
    ruleopt=$(command -v ruleopt)
  else
    fail "no ruleopt found: build it (scripts/test.sh) or give --ruleopt PATH"
  fi
fi
[ -x "$ruleopt" ] || fail "'$ruleopt' is not an executable program"
ruleopt=$(cd "$(dirname "$ruleopt")" && pwd)/$(basename "$ruleopt")

out=${out:-study-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out" || fail "cannot create the study folder '$out'"
out=$(cd "$out" && pwd)

echo "study: $seeds seeds from $first_seed, population $population, generations $generations"
echo "data set: $data"
echo "runs in: $out"
printf '%-12s %-14s %10s %11s\n' seed hypervolume seconds front_size

results=$out/results.csv
echo "seed,hypervolume,seconds,front_size" > "$results"
for ((k = 0; k < seeds; k++)); do
  seed=$((first_seed + k))
  run=$out/seed-$seed
  mkdir -p "$run"
  args=(--seed "$seed" --population "$population" --generations "$generations"
        --data "$data" --out My_NSGA2.txt --history history.csv)
  [ -z "$threads" ] || args+=(--threads "$threads")
  start=$(date +%s.%N)
  status=0
  (cd "$run" && "$ruleopt" "${args[@]}" 2> ruleopt.log) || status=$?
  end=$(date +%s.%N)
  if [ "$status" -ne 0 ]; then
    echo "study.sh: the run of seed $seed failed (exit status $status):" >&2
    grep -v '^generation [0-9]' "$run/ruleopt.log" >&2 || true
    exit "$status"
  fi
  # The last row of the history: its front size and hypervolume.
  last=$(grep -v '^#' "$run/history.csv" | tail -n 1)
  hypervolume=$(echo "$last" | cut -d, -f8)
  front_size=$(echo "$last" | cut -d, -f4)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  printf '%-12s %-14s %10s %11s\n' "$seed" "$hypervolume" "$seconds" "$front_size"
  echo "$seed,$hypervolume,$seconds,$front_size" >> "$results"
done

# Median and smallest to largest of one column of results.csv.
summary() {
  tail -n +2 "$results" | cut -d, -f"$1" | sort -g | awk -v what="$2" -v digits="$3" '
    { v[NR] = $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-12s median %." digits "f, spread %." digits "f to %." digits "f (range %." digits "f)\n",
             what, median, v[1], v[NR], v[NR] - v[1]
    }'
}
echo
summary 2 hypervolume 9
summary 3 seconds 1
echo "per seed: $results"
