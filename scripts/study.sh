#!/usr/bin/env bash
# A study: ruleopt under one or more settings (for example both operator
# sets), each on K seeds, every run in its own folder with its search history.
# Then all runs on one common scale: every run's first front normalised by the
# joint ideal and nadir points of all of them, its hypervolume against
# (1.1, 1.1, 1.1), the median and spread per setting, and the merged front of
# all runs written as a result file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<EOF
Usage: scripts/study.sh [options] [DATA_DIR]

Runs ruleopt once per setting and seed on the data set in DATA_DIR (default:
data/sample), then compares all runs on one scale.

Options:
  --setting NAME=OPTIONS  a setting: NAME (letters, digits, '.', '_', '-') and
                    the ruleopt options that make it, for example
                    --setting 'textbook15=--operators textbook --crossover-index 15';
                    repeat for more settings (default: one setting 'default'
                    with no further options)
  --operators LIST  shorthand for one setting per operator set of the
                    comma-separated LIST, named after it: --operators
                    classic,textbook is --setting 'classic=--operators classic'
                    --setting 'textbook=--operators textbook'
  --seeds K         number of seeds (default 3): FIRST, FIRST+1, ..., FIRST+K-1
  --first-seed N    first seed (default 1)
  --population N    population of every run (default 40)
  --generations N   generations of every run (default 30)
  --evaluations N   instead of --generations: every run as long as N
                    evaluations allow (ruleopt --evaluations), so that searches
                    of different kinds (--algorithm adaptive) compare at equal
                    cost
  --deap            also a setting 'deap': the NSGA-II of the general
                    evolutionary library DEAP (python/examples/deap_nsga2.py on
                    the Python module of this checkout's build, with the
                    textbook's operators and tournaments), at the same
                    population and the same number of evaluations
  --threads N       threads of every run (default: every hardware thread)
  --jobs N          runs at the same time (default 1); with N > 1 give
                    --threads too, so that the runs share the cores
  --out DIR         study folder (default: study-YYYYmmdd-HHMMSS in the working
                    directory); the run of setting S and seed N goes to
                    DIR/S/seed-N with My_NSGA2.txt, history.csv and ruleopt.log
                    (its progress and messages; a DEAP run's lines per
                    generation go to run.out)
  --ruleopt PATH    the ruleopt program (default: build/release/optimizer/ruleopt
                    of this checkout, as scripts/test.sh builds it, else ruleopt
                    on the PATH)
  --study-front PATH  the study_front program (default: build/release/scripts/
                    study_front/study_front of this checkout, else study_front
                    on the PATH)
  --help            show this text

Runs are made in the order seed by seed, each seed under every setting in
turn, so that a study cut short stays balanced. A run folder that holds the
mark of a complete run with the same ruleopt arguments (file 'complete') is
kept and not run again: a study can be continued with the same command.
To keep a long study out of the way of other work, start it with nice -n 19.

Common scale (study_front --help): the first front of each run is every rule
of its result file that no other rule of that file dominates. The minimised
objectives (200 - f1, 200 - f2, f3) of all first fronts together give the
joint ideal and nadir; each objective is mapped by (v - ideal) / (nadir -
ideal), and the hypervolume is the exact volume a front dominates below
(1.1, 1.1, 1.1). Volumes compare within one study only. The fixed scale of
ruleopt's --history is meant for the rows of one run.

Files in DIR: runs.csv (setting, seed, seconds of each run), hypervolumes.csv
(study_front's output: ideal, nadir, and per run its front size and
hypervolume), summary.csv (per setting: runs, median, smallest, largest) and
reference_front.txt, the merged first front of all runs in the layout of
My_NSGA2.txt, which rulepick and rulereport read.

Exit status: 0 when every run completed and the comparison was written;
otherwise that of the first failed run (after the runs already started have
ended), or 2 for bad options or a failed comparison.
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
evaluations=""
deap=0
threads=""
jobs=1
out=""
ruleopt=""
study_front=""
data=""
setting_names=()
setting_options=()

add_setting() {
  local name=${1%%=*}
  [[ $1 == *=* ]] || fail "--setting '$1' is not NAME=OPTIONS"
  [[ $name =~ ^[A-Za-z0-9._-]+$ ]] || fail "setting name '$name' may hold only letters, digits, '.', '_' and '-'"
  local known
  for known in "${setting_names[@]+"${setting_names[@]}"}"; do
    [ "$known" != "$name" ] || fail "setting '$name' is given twice"
  done
  local option
  for option in ${1#*=}; do
    case ${option%%=*} in
      --seed | --out | --history | --data) fail "setting '$name': the study sets $option itself" ;;
    esac
  done
  setting_names+=("$name")
  setting_options+=("${1#*=}")
}

while [ $# -gt 0 ]; do
  case $1 in
    --setting) [ $# -ge 2 ] || fail "$1 needs a value"; add_setting "$2"; shift 2 ;;
    --operators)
      [ $# -ge 2 ] || fail "$1 needs a value"
      [ -n "$2" ] || fail "--operators needs a list such as classic,textbook"
      IFS=, read -r -a operator_sets <<< "$2"
      for set in "${operator_sets[@]}"; do add_setting "$set=--operators $set"; done
      shift 2 ;;
    --seeds) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; seeds=$2; shift 2 ;;
    --first-seed) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; first_seed=$2; shift 2 ;;
    --population) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; population=$2; shift 2 ;;
    --generations) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; generations=$2; shift 2 ;;
    --evaluations) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; evaluations=$2; shift 2 ;;
    --deap) deap=1; shift ;;
    --threads) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; threads=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || fail "$1 needs a value"; whole_number "$1" "$2"; jobs=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || fail "$1 needs a value"; out=$2; shift 2 ;;
    --ruleopt) [ $# -ge 2 ] || fail "$1 needs a value"; ruleopt=$2; shift 2 ;;
    --study-front) [ $# -ge 2 ] || fail "$1 needs a value"; study_front=$2; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    -*) fail "unknown option '$1' (scripts/study.sh --help lists the options)" ;;
    *) [ -z "$data" ] || fail "more than one data folder: '$data' and '$1'"; data=$1; shift ;;
  esac
done

[ "$seeds" -ge 1 ] || fail "--seeds must be at least 1"
[ "$jobs" -ge 1 ] || fail "--jobs must be at least 1"
[ ${#setting_names[@]} -gt 0 ] || add_setting "default="
if [ "$deap" -eq 1 ]; then
  add_setting "deap="
  [ $((population % 4)) -eq 0 ] || fail "--deap needs a --population that is a multiple of 4"
fi
data=${data:-$root/data/sample}
[ -d "$data" ] || fail "data folder '$data' does not exist"
data=$(cd "$data" && pwd)

# A program given by path, else this checkout's build, else the PATH.
find_program() {
  local given=$1 built=$2 name=$3
  local found=$given
  if [ -z "$found" ]; then
    if [ -x "$built" ]; then
      found=$built
    elif command -v "$name" > /dev/null; then
      found=$(command -v "$name")
    else
      fail "no $name found: build it (scripts/test.sh) or give --${name//_/-} PATH"
    fi
  fi
  [ -x "$found" ] && [ -f "$found" ] || fail "'$found' is not an executable program"
  echo "$(cd "$(dirname "$found")" && pwd)/$(basename "$found")"
}
ruleopt=$(find_program "$ruleopt" "$root/build/release/optimizer/ruleopt" ruleopt)
study_front=$(find_program "$study_front" "$root/build/release/scripts/study_front/study_front" study_front)

# DEAP's NSGA-II evaluates its population, then as many children in every
# generation.
deap_generations=$generations
if [ -n "$evaluations" ]; then
  deap_generations=$((evaluations / population - 1))
  [ "$deap_generations" -ge 0 ] || fail "--evaluations $evaluations is fewer than one population"
fi
deap_example=$root/python/examples/deap_nsga2.py
module_dir=$root/build/release/python
if [ "$deap" -eq 1 ]; then
  PYTHONPATH=$module_dir /usr/bin/python3 -c 'import cascade_rules, deap' 2> /dev/null ||
    fail "--deap needs DEAP and the Python module (scripts/setup.sh, then scripts/test.sh builds it)"
fi

# Every setting's options must be ruleopt's: checked before any run starts.
for i in "${!setting_names[@]}"; do
  [ "${setting_names[$i]}" != deap ] || [ "$deap" -eq 0 ] || continue
  read -r -a extra <<< "${setting_options[$i]}"
  message=$("$ruleopt" "${extra[@]+"${extra[@]}"}" --help 2>&1 > /dev/null) ||
    fail "setting '${setting_names[$i]}': $message"
done

out=${out:-study-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out" || fail "cannot create the study folder '$out'"
out=$(cd "$out" && pwd)

length="generations $generations"
[ -z "$evaluations" ] || length="evaluations $evaluations"
echo "study: settings ${setting_names[*]}; $seeds seeds from $first_seed;" \
  "population $population, $length"
echo "data set: $data"
echo "runs in: $out"

# The arguments of one run, one per line: also the mark of a complete run.
# ruleopt's, or those of the DEAP example (its program first).
run_arguments() {
  local options=$1 seed=$2 name=$3
  if [ "$name" = deap ] && [ "$deap" -eq 1 ]; then
    printf '%s\n' /usr/bin/python3 "$deap_example" --data "$data" --population "$population" \
      --generations "$deap_generations" --seed "$seed" --threads "${threads:-0}" \
      --out My_NSGA2.txt
    return
  fi
  local extra=()
  read -r -a extra <<< "$options"
  local length=(--generations "$generations")
  [ -z "$evaluations" ] || length=(--evaluations "$evaluations")
  printf '%s\n' "$ruleopt" --seed "$seed" --population "$population" "${length[@]}" \
    --data "$data" --out My_NSGA2.txt --history history.csv \
    ${threads:+--threads "$threads"} "${extra[@]+"${extra[@]}"}"
}

# One run in its folder; writes 'complete' (its arguments) after a complete
# run and 'seconds' with its wall time, and ends with ruleopt's status.
run_one() {
  local run=$1 arguments=$2
  local args=()
  mapfile -t args <<< "$arguments"
  rm -f "$run/complete" "$run/seconds"
  local start end status=0
  start=$(date +%s.%N)
  (cd "$run" && PYTHONPATH=$module_dir "${args[@]}" > run.out 2> ruleopt.log) || status=$?
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", b - a }' > "$run/seconds"
  [ "$status" -ne 0 ] || printf '%s\n' "$arguments" > "$run/complete"
  return "$status"
}

report_failure() {
  local run=$1 status=$2
  echo "study.sh: the run in $run failed (exit status $status):" >&2
  grep -v '^generation [0-9]' "$run/ruleopt.log" >&2 || true
}

printf '%-12s %-8s %10s\n' setting seed seconds
declare -A running=()  # pid -> run folder
failed_status=0
wait_for_one() {
  local pid status=0 run
  wait -n -p pid "${!running[@]}" || status=$?
  run=${running[$pid]}
  unset "running[$pid]"
  if [ "$status" -ne 0 ]; then
    report_failure "$run" "$status"
    [ "$failed_status" -ne 0 ] || failed_status=$status
  else
    printf '%-12s %-8s %10s\n' "$(basename "$(dirname "$run")")" "${run##*/seed-}" \
      "$(cat "$run/seconds")"
  fi
}

runs=()
for ((k = 0; k < seeds; k++)); do
  seed=$((first_seed + k))
  for i in "${!setting_names[@]}"; do
    run=$out/${setting_names[$i]}/seed-$seed
    runs+=("$run")
    mkdir -p "$run"
    arguments=$(run_arguments "${setting_options[$i]}" "$seed" "${setting_names[$i]}")
    if [ -f "$run/complete" ] && [ "$(cat "$run/complete")" = "$arguments" ]; then
      printf '%-12s %-8s %10s\n' "${setting_names[$i]}" "$seed" "kept"
      continue
    fi
    [ "$failed_status" -eq 0 ] || continue
    while [ ${#running[@]} -ge "$jobs" ]; do wait_for_one; done
    [ "$failed_status" -eq 0 ] || continue
    run_one "$run" "$arguments" &
    running[$!]=$run
  done
done
while [ ${#running[@]} -gt 0 ]; do wait_for_one; done
[ "$failed_status" -eq 0 ] || exit "$failed_status"

runs_csv=$out/runs.csv
echo "setting,seed,seconds" > "$runs_csv"
results=()
for run in "${runs[@]}"; do
  seconds=$(cat "$run/seconds" 2> /dev/null || echo "")
  echo "$(basename "$(dirname "$run")"),${run##*/seed-},$seconds" >> "$runs_csv"
  results+=("$run/My_NSGA2.txt")
done

hypervolumes=$out/hypervolumes.csv
"$study_front" --merged "$out/reference_front.txt" "${results[@]}" > "$hypervolumes.partial" ||
  fail "the comparison of the runs failed"
mv "$hypervolumes.partial" "$hypervolumes"

echo
echo "Common scale: all first fronts normalised by their joint ideal and nadir points,"
echo "hypervolume below (1.1, 1.1, 1.1) (at most 1.331; larger is better)"
grep '^# joint' "$hypervolumes" | sed 's/^# //'
printf '%-12s %-8s %12s %11s\n' setting seed hypervolume front_size
prefix="$out/"
grep -v '^#' "$hypervolumes" | tail -n +2 | while IFS=, read -r file size volume; do
  relative=${file#"$prefix"}
  setting=${relative%%/*}
  seed=${relative#*/seed-}
  seed=${seed%%/*}
  printf '%-12s %-8s %12s %11s\n' "$setting" "$seed" "$volume" "$size"
done

# Per setting: number of runs, median, smallest and largest volume.
summary=$out/summary.csv
echo "setting,runs,median,smallest,largest" > "$summary"
echo
printf '%-12s %5s %12s %12s %12s %12s\n' setting runs median smallest largest range
for name in "${setting_names[@]}"; do
  grep -v '^#' "$hypervolumes" | tail -n +2 | grep -F "$prefix$name/seed-" | cut -d, -f3 |
    sort -g | awk -v name="$name" -v csv="$summary" '
      { v[NR] = $1 }
      END {
        median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%-12s %5d %12.6f %12.6f %12.6f %12.6f\n", name, NR, median, v[1], v[NR], v[NR] - v[1]
        printf "%s,%d,%.9f,%.9f,%.9f\n", name, NR, median, v[1], v[NR] >> csv
      }'
done
echo
echo "reference set: $out/reference_front.txt" \
  "($(grep -c 'generation situation:' "$out/reference_front.txt") rules, the first front of all runs)"
echo "per run: $hypervolumes; per setting: $summary"
