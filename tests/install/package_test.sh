#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its name and declared
# dependencies, unpacks it with dpkg-deb into a temporary folder and runs the
# unpacked rulesim on the packaged sample data set, and rulereport --version.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
# Exit status 77 (skipped) when rulereport's charting runtime is not installed
# in the source tree (scripts/install_report_deps.sh).
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3

fail() {
  echo "package test: $*" >&2
  exit 1
}

if [[ ! -f "$source/report/js/node_modules/vega/build/vega.min.js" ]]; then
  echo "package test skipped: rulereport's charting runtime is not installed (scripts/install_report_deps.sh)"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/cascade-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake") >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
}
deb=$tmp/out/cascade-rules_${version}_amd64.deb
[[ -f "$deb" ]] || fail "no $(basename "$deb") in: $(ls "$tmp/out")"

info=$(dpkg-deb -I "$deb")
depends=$(grep '^ Depends:' <<<"$info") || fail "the package declares no dependencies"
for library in libopenmpi libstdc++6 libc6 libtomlplusplus zlib1g; do
  grep -q "$library" <<<"$depends" || fail "$library missing from the dependencies: $depends"
done
# docs/install.md names every package the package depends on or recommends.
for name in $(sed -n 's/^ \(Depends\|Recommends\): //p' <<<"$info" | tr ',' '\n' | sed 's/(.*//; s/ //g'); do
  # A library package's name carries its version (libopenmpi3): the docs name it as the package does.
  grep -qF "\`$name\`" "$source/docs/install.md" || fail "docs/install.md does not name the dependency $name"
done
# The description names every program the package installs.
description=$(sed -n '/^ Description:/,/^ [A-Z][a-z-]*:/p' <<<"$info")
root_list=$(dpkg-deb -c "$deb" | sed -n 's|.*\./usr/bin/||p')
for program in $root_list; do
  grep -qw "$program" <<<"$description" || fail "the package description does not name $program: $description"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"
# The Python module, when packaged, needs NumPy at run time.
if find "$root" -name 'cascade_rules*.so' | grep -q .; then
  grep -q 'python3-numpy' <<<"$depends" || fail "python3-numpy missing from the dependencies: $depends"
fi
if names=$(grep -rlF -e "$source" -e "$build" "$root"); then
  fail "packaged files name the source or build folder: $names"
fi

run=$tmp/run
mkdir "$run"
cp "$root"/usr/share/cascade-rules/sample/*.txt "$run"/
cd "$run"
"$root/usr/bin/rulesim" || fail "the packaged rulesim failed"
[[ -f sce1PP.txt && -f rule_curves2.txt ]] || fail "the packaged rulesim wrote no results"
line=$("$root/usr/bin/rulereport" --version)
[[ "$line" == "rulereport (cascade-rules $version"* ]] || fail "rulereport --version printed: $line"
echo "$(basename "$deb"):$depends"
