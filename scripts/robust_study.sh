#!/usr/bin/env bash
# Does the robust search pay? The historical search (adaptive, on the data
# set's own record) and the robust search (adaptive, on synthetic records),
# each on a few seeds, compared twice: at equal candidate evaluations, and at
# equal simulations (the historical search given as many times the candidates
# as the robust search has records). Every final front is then evaluated by
# rulerobust on the same fresh records, which neither search saw (generator
# method, another seed), and compared on one common scale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<EOF
Usage: scripts/robust_study.sh [options] [DATA_DIR]

Runs, for each seed, on the data set in DATA_DIR (default: data/sample):
  historical        ruleopt --algorithm adaptive --evaluations E
  historical-sims   ruleopt --algorithm adaptive --evaluations E x R
  robust            ruleopt --algorithm adaptive --evaluations E --records R
                    (bootstrap records of --records-seed 1, measures
                    p10_revenue, p10_guarantee, p90_spill)
then rulerobust --records F --seed 9001 --method generator on every final
front, and compares the fronts' (p10 revenue, p10 guarantee, p90 spill) on
those fresh records.

Options:
  --seeds K         search seeds 1 to K (default 3)
  --population N    population of every search (default 100)
  --evaluations E   candidate evaluations of the historical and robust
                    searches (default 30000)
  --records R       records of the robust search (default 20)
  --fresh F         fresh records for the comparison (default 1000)
  --threads N       threads of every program (default: every hardware thread)
  --out DIR         study folder (default: robust-study in the working
                    directory); each run goes to DIR/SETTING/seed-N
  --build DIR       the build folder with ruleopt, rulerobust and study_front
                    (default: build/release of this checkout)
  --help            show this text

A run or a fresh evaluation that is complete (its file 'complete' holds the
same command) is kept, so the same command goes on with a study cut short.

Results in DIR: fronts.csv, one row per front: its setting and seed, the size
of its first front on the fresh records, its hypervolume on the common scale
(the joint ideal and nadir of all fronts' first fronts, reference point
1.1 in each objective, minimised 200 - p10 revenue, 200 - p10 guarantee, p90
spill), its best p10 guarantee, its best p10 guarantee among candidates whose
p10 revenue reaches the level every front reaches (the smallest of the
fronts' best p10 revenues), its best p10 revenue and least p90 spill, and for
the robust search the best p10 guarantee on its own records (in-sample);
summary.md, the same as a table with the medians per setting.
EOF
}

fail() {
  echo "robust_study.sh: $*" >&2
  exit 2
}

whole_number() { [[ $2 =~ ^[1-9][0-9]*$ ]] || fail "$1 '$2' is not a whole number from 1"; }

seeds=3
population=100
evaluations=30000
records=20
fresh=1000
threads=""
out=robust-study
build=$root/build/release
data=""
while [ $# -gt 0 ]; do
  case $1 in
    --seeds | --population | --evaluations | --records | --fresh | --threads)
      [ $# -ge 2 ] || fail "$1 needs a value"
      whole_number "$1" "$2"
      declare "${1#--}=$2"
      shift 2 ;;
    --out) [ $# -ge 2 ] || fail "$1 needs a value"; out=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || fail "$1 needs a value"; build=$2; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    -*) fail "unknown option '$1' (scripts/robust_study.sh --help lists the options)" ;;
    *) [ -z "$data" ] || fail "more than one data folder: '$data' and '$1'"; data=$1; shift ;;
  esac
done
data=${data:-$root/data/sample}
[ -d "$data" ] || fail "data folder '$data' does not exist"
data=$(cd "$data" && pwd)

for program in optimizer/ruleopt tools/rulerobust/rulerobust scripts/study_front/study_front; do
  [ -x "$build/$program" ] || fail "$build/$program is not built (scripts/test.sh builds it)"
done
ruleopt=$build/optimizer/ruleopt
rulerobust=$build/tools/rulerobust/rulerobust
study_front=$build/scripts/study_front/study_front
thread_option=()
[ -z "$threads" ] || thread_option=(--threads "$threads")
mkdir -p "$out"
out=$(cd "$out" && pwd)
fresh_seed=9001

# Runs "$@" in folder $1 unless it holds the mark of the same command.
run_once() {
  local dir=$1 log=$2
  shift 2
  mkdir -p "$dir"
  local command="$*"
  if [ -f "$dir/complete" ] && [ "$(cat "$dir/complete")" = "$command" ]; then return 0; fi
  rm -f "$dir/complete"
  (cd "$dir" && "$@" > "$log.out" 2> "$log.log") || fail "'$command' in $dir failed: $(tail -n 1 "$dir/$log.log")"
  echo "$command" > "$dir/complete"
}

settings=(historical historical-sims robust)
options_of() {
  case $1 in
    historical) echo "--evaluations $evaluations" ;;
    historical-sims) echo "--evaluations $((evaluations * records))" ;;
    robust) echo "--evaluations $evaluations --records $records --records-seed 1" ;;
  esac
}

for seed in $(seq 1 "$seeds"); do
  for setting in "${settings[@]}"; do
    dir=$out/$setting/seed-$seed
    read -r -a extra <<< "$(options_of "$setting")"
    echo "robust_study.sh: $setting, seed $seed" >&2
    run_once "$dir" ruleopt "$ruleopt" --seed "$seed" --algorithm adaptive \
      --population "$population" "${extra[@]}" --data "$data" "${thread_option[@]}"
    [ "$setting" != robust ] || cp "$dir/robustness.csv" "$dir/in-sample.csv"
    run_once "$dir/fresh" rulerobust "$rulerobust" "$dir" --data "$data" --records "$fresh" \
      --seed "$fresh_seed" --method generator --out "$dir/fresh/robustness.csv" "${thread_option[@]}"
  done
done

# Every front on the fresh records as a result file of its (p10 revenue, p10
# guarantee, p90 spill), for study_front's common scale; then the table.
fronts=()
for setting in "${settings[@]}"; do
  for seed in $(seq 1 "$seeds"); do fronts+=("$out/$setting/seed-$seed"); done
done
/usr/bin/python3 - "$out" "${fronts[@]}" <<'EOF'
import csv, sys
out, fronts = sys.argv[1], sys.argv[2:]
def rows(path):
    with open(path) as f:
        return list(csv.DictReader(line for line in f if not line.startswith('#')))
for front in fronts:
    text = "Problem ZDT1\n\n"
    for i, r in enumerate(rows(front + "/fresh/robustness.csv")):
        text += "\nThe %d generation situation:\n" % i + "0.500000\n" * 48
        text += "\n\n\nf1(x)=%.6f f2(x)=%.6f f3(x)=%.6f" % (
            float(r["p10_revenue"]), float(r["p10_guarantee"]), float(r["p90_spill"]))
    with open(front + "/fresh/points.txt", "w") as f:
        f.write(text)
EOF
points=()
for front in "${fronts[@]}"; do points+=("$front/fresh/points.txt"); done
"$study_front" "${points[@]}" > "$out/hypervolumes.csv" || fail "study_front failed"

/usr/bin/python3 - "$out" "$records" "$fresh" "$evaluations" "${fronts[@]}" <<'EOF'
import csv, statistics, sys
out, records, fresh, evaluations, fronts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
def rows(path):
    with open(path) as f:
        return list(csv.DictReader(line for line in f if not line.startswith('#')))
hv = {r["file"]: r for r in rows(out + "/hypervolumes.csv")}
values = {}
for front in fronts:
    values[front] = [(float(r["p10_revenue"]), float(r["p10_guarantee"]), float(r["p90_spill"]))
                     for r in rows(front + "/fresh/robustness.csv")]
level = min(max(v[0] for v in vs) for vs in values.values())
table = []
for front in fronts:
    vs = values[front]
    setting, seed = front.split("/")[-2], front.split("/")[-1].split("-")[1]
    h = hv[front + "/fresh/points.txt"]
    inside = ""
    if setting == "robust":
        inside = "%.3f" % max(float(r["p10_guarantee"]) for r in rows(front + "/in-sample.csv"))
    table.append({"setting": setting, "seed": seed, "front_size": h["front_size"],
                  "hypervolume": h["hypervolume"],
                  "best_p10_guarantee": "%.3f" % max(v[1] for v in vs),
                  "best_p10_guarantee_at_level": "%.3f" % max(v[1] for v in vs if v[0] >= level),
                  "best_p10_revenue": "%.3f" % max(v[0] for v in vs),
                  "least_p90_spill": "%.3f" % min(v[2] for v in vs),
                  "in_sample_best_p10_guarantee": inside})
with open(out + "/fronts.csv", "w", newline="") as f:
    w = csv.DictWriter(f, fieldnames=list(table[0]))
    w.writeheader()
    w.writerows(table)
columns = ["hypervolume", "best_p10_guarantee", "best_p10_guarantee_at_level",
           "best_p10_revenue", "least_p90_spill"]
lines = ["Fresh records: %s (generator, seed 9001); robust search on %s records; "
         "%s candidate evaluations; revenue level %.3f" % (fresh, records, evaluations, level), "",
         "| setting | " + " | ".join(c.replace("_", " ") for c in columns) + " |",
         "|---|" + "---|" * len(columns)]
for setting in ["historical", "historical-sims", "robust"]:
    mine = [t for t in table if t["setting"] == setting]
    cells = []
    for c in columns:
        xs = [float(t[c]) for t in mine]
        cells.append(", ".join(t[c] for t in mine) + ": median %.3f" % statistics.median(xs))
    lines.append("| %s | %s |" % (setting, " | ".join(cells)))
inside = [t["in_sample_best_p10_guarantee"] for t in table if t["setting"] == "robust"]
lines += ["", "The robust search's best p10 guarantee on its own %s records (in-sample): %s"
          % (records, ", ".join(inside))]
with open(out + "/summary.md", "w") as f:
    f.write("\n".join(lines) + "\n")
print("\n".join(lines))
EOF
