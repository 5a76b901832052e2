#!/usr/bin/env bash
# Renders a rulereport page in headless Chromium (the Debian package, installed
# here when missing), fails on any console error, page error or network request,
# and writes a full-page screenshot.
#
#   scripts/check_report_in_browser.sh REPORT_HTML [SCREENSHOT_PNG]
#
# The screenshot defaults to docs/report.png. The browser is driven by
# playwright-core from tools/rulereport/js (installed by
# scripts/install_report_deps.sh --with-browser-driver when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
js="$root/tools/rulereport/js"
report="${1:?usage: $0 REPORT_HTML [SCREENSHOT_PNG]}"
screenshot="${2:-$root/docs/report.png}"
chromium=/usr/bin/chromium

if [[ ! -f "$report" ]]; then
  echo "check_report_in_browser.sh: $report not found" >&2
  exit 1
fi
# The browser, and a font with Chinese characters for the two summary file names.
packages=()
[[ -x "$chromium" ]] || packages+=(chromium)
fc-list :lang=zh 2>/dev/null | grep -q . || packages+=(fonts-wqy-microhei)
if (( ${#packages[@]} > 0 )); then
  echo "check_report_in_browser.sh: installing ${packages[*]} with apt-get" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
fi
if [[ ! -d "$js/node_modules/playwright-core" ]]; then
  "$root/scripts/install_report_deps.sh" --with-browser-driver
fi

profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
mkdir -p "$(dirname "$screenshot")"
node "$js/check_report.mjs" "$report" "$screenshot" "$chromium" "$profile"
