#!/usr/bin/env bash
# Installs the charting runtime that rulereport carries inline in its reports:
# vega, vega-lite and vega-embed from the npm registry, at the versions pinned in
# report/js/package.json and package-lock.json, into
# report/js/node_modules (rulereport's default runtime folder).
#
#   scripts/install_report_deps.sh                        the charting runtime only
#   scripts/install_report_deps.sh --with-browser-driver  also playwright-core, which
#                                                         scripts/check_report_in_browser.sh uses
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/report/js"

omit=(--omit=dev)
case "${1:-}" in
  "") ;;
  --with-browser-driver) omit=() ;;
  *) echo "usage: $0 [--with-browser-driver]" >&2; exit 2 ;;
esac

if ! command -v npm >/dev/null 2>&1; then
  echo "install_report_deps.sh: npm not found; install Node.js with npm first (Debian: apt-get install npm)" >&2
  exit 1
fi

cd "$dir"
# npm ci installs exactly the locked versions and fails if the lock and package.json disagree.
npm ci "${omit[@]}" --ignore-scripts --no-audit --no-fund --loglevel=error
for file in vega/build/vega.min.js vega-lite/build/vega-lite.min.js vega-embed/build/vega-embed.min.js; do
  if [[ ! -f "node_modules/$file" ]]; then
    echo "install_report_deps.sh: node_modules/$file is missing after the install" >&2
    exit 1
  fi
done
echo "Charting runtime installed in $dir/node_modules"
