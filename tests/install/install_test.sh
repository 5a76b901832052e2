#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere and
# runs the installed programs from a run folder outside the source and build
# trees, found through PATH alone: a small ruleopt search, rulepick, rulesim,
# rulereport (its page with the charting runtime inline), ruleeval, and
# --version of each. No installed file may name the source or build folder.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
# Exit status 77 (skipped) when rulereport's charting runtime is not installed
# in the source tree (scripts/install_report_deps.sh).
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3

fail() {
  echo "install test: $*" >&2
  exit 1
}

if [[ ! -f "$source/report/js/node_modules/vega/build/vega.min.js" ]]; then
  echo "install test skipped: rulereport's charting runtime is not installed (scripts/install_report_deps.sh)"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/cascade-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/installed" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
}
mv "$tmp/installed" "$tmp/moved"
prefix=$tmp/moved
rm "$tmp/install.log"

# Nothing installed refers to where it was built from.
if names=$(grep -rlF -e "$source" -e "$build" "$prefix"); then
  fail "installed files name the source or build folder: $names"
fi
for runtime_file in vega/build/vega.min.js vega-lite/build/vega-lite.min.js vega-embed/build/vega-embed.min.js; do
  [[ -f "$prefix/share/cascade-rules/chart-runtime/$runtime_file" ]] || fail "$runtime_file not installed"
done

run=$tmp/run
mkdir "$run"
cp "$prefix"/share/cascade-rules/sample/*.txt "$run"/
rm "$run/xinput.txt"
cd "$run"
export PATH="$prefix/bin:/usr/bin:/bin"
unset RULEREPORT_RUNTIME

programs=(rulesearch ruleopt rulesim ruleeval rulepick rulereport)
[[ -x "$prefix/bin/rulecheck" ]] && programs+=(rulecheck)
[[ -x "$prefix/bin/rulerobust" ]] && programs+=(rulerobust)
for program in "${programs[@]}"; do
  [[ "$(command -v "$program")" == "$prefix/bin/$program" ]] || fail "$program is not installed in bin/"
  line=$("$program" --version)
  [[ "$line" == "$program (cascade-rules $version"* ]] || fail "$program --version printed: $line"
done

ruleopt --seed 1 --population 8 --generations 2 --history history.csv || fail "ruleopt failed"
[[ -s My_NSGA2.txt ]] || fail "ruleopt wrote no My_NSGA2.txt"
grep -q "^# written by cascade-rules $version" history.csv || fail "the history does not name the version"
rulepick --criterion balanced >/dev/null || fail "rulepick failed"
rulesim || fail "rulesim failed"
[[ -f rule_curves2.txt && -f sce6PRICE.txt ]] || fail "rulesim did not write its files"
rulereport . >/dev/null || fail "rulereport failed"
grep -q "<script src" report.html && fail "the report loads a script from elsewhere"
grep -qF "$(head -c 60 "$prefix/share/cascade-rules/chart-runtime/vega-embed/build/vega-embed.min.js" | head -n 1)" \
  report.html || fail "the report does not carry the charting runtime inline"
objectives=$(ruleeval xinput.txt) || fail "ruleeval failed"
[[ "$objectives" =~ ^[0-9.e+-]+\ [0-9.e+-]+\ [0-9.e+-]+$ ]] || fail "ruleeval printed: $objectives"

# The Python module, when installed, imports from the moved prefix with its
# package folder in PYTHONPATH, as docs/install.md says.
module=$(find "$prefix" -name 'cascade_rules*.so' -print -quit)
if [[ -n "$module" ]]; then
  described=$(PYTHONPATH="$(dirname "$module")" /usr/bin/python3 -c \
    'import sys, cascade_rules; print(cascade_rules.Model(sys.argv[1]).describe()["source"])' \
    "$prefix/share/cascade-rules/sample") || fail "the installed Python module does not import from $(dirname "$module")"
  [[ "$described" == "$prefix/share/cascade-rules/sample/cascade.toml" ]] || fail "the module describes $described"
  [[ "$(dirname "$module")" == "$prefix"/lib*/python3*/*-packages ]] || fail "the module lies in $(dirname "$module")"
fi

echo "installed programs ran from $prefix"
