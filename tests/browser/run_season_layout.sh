#!/usr/bin/env bash
# The season page's layout test: makes the generated season, judges it with gridlog-rd into
# its page, and measures the page in chromium (season_layout.mjs).
#
# Usage: run_season_layout.sh BIG-SEASON-PROGRAM GRIDLOG-RD SCRATCH [SCREENSHOT-DIR]
# Exit status 77 (skipped) only when node or chromium is not installed; playwright-core comes
# from `npm ci` here when CI has not installed it already.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
maker=$1 rd=$2 scratch=$3 shots=${4:-}
node=$(command -v node || true)
browser=${GRIDLOG_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$node" ] || { echo "skipped: node is not installed (scripts/install-deps.sh installs it)"; exit 77; }
[ -n "$browser" ] || { echo "skipped: chromium is not installed (set GRIDLOG_CHROMIUM)"; exit 77; }
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --ignore-scripts)
fi
rm -rf "$scratch"
mkdir -p "$scratch"
"$maker" "$scratch/season"
status=0
"$rd" season show "$scratch/season/season.json" --html "$scratch/season.html" >"$scratch/grid.txt" || status=$?
[ "$status" -eq 1 ] || { echo "gridlog-rd season show: exit status $status (1 expected: planted problems)"; exit 1; }
"$node" "$here/season_layout.mjs" --page "$scratch/season.html" --chromium "$browser" ${shots:+--screenshots "$shots"}
