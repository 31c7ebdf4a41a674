#!/usr/bin/env bash
# The README's picture of the demo season's web page (demo/season/season-page.png) shows the
# page that the demo writes now: the page is written again here, as demo/run.sh writes it,
# and its checksum must be the one that demo/season/season_picture.sh recorded beside the
# picture when it took it (season-page.sha256, which holds the picture's checksum too, so a
# picture replaced by hand is caught as well). No browser is needed: the check is cheap and
# the same on every machine.
#
# Usage: test_season_picture.sh GRIDLOG_RD SOURCE_ROOT SCRATCH
set -euo pipefail
rd=$1 source=$2 scratch=$3
season=$source/demo/season
mkdir -p "$scratch"
work=$(mktemp -d "$scratch/season-picture-XXXXXX")
trap 'rm -rf "$work"' EXIT

stale() {
  echo "$1"
  echo "The README's picture of the season's page is older than the page the demo writes:"
  echo "run  bash demo/season/season_picture.sh  and commit season-page.png and season-page.sha256."
  exit 1
}

[ -f "$season/season-page.sha256" ] || stale "demo/season/season-page.sha256 is missing."
# The season's verdicts give status 1; the page is written all the same.
"$rd" season show "$season/season.json" --html "$work/season.html" >/dev/null 2>&1 || true
[ -s "$work/season.html" ] || { echo "gridlog-rd wrote no page"; exit 1; }
cp "$season/season-page.png" "$work/season-page.png"
(cd "$work" && sha256sum season.html season-page.png) >"$work/now.sha256"
if ! diff -u "$season/season-page.sha256" "$work/now.sha256"; then
  stale "The checksums differ (above: recorded with the picture, then now)."
fi
echo "the picture shows the page the demo writes"
