#!/usr/bin/env bash
# The README's picture of the demo season's web page: the page that the demo writes
# (gridlog-rd season show demo/season/season.json --html, as demo/run.sh runs it), taken by
# headless Chromium at a laptop's width into season-page.png, and the page it shows recorded
# beside it: season-page.sha256 holds the checksums of that page and of the picture. The test
# season.picture_is_current writes the page again and fails when the picture shows an older
# one, so after a change to the page (or to the season), run this again and commit both files.
#
# Usage: bash demo/season/season_picture.sh
#   after a build (build/, else the demo's build-release/; GRIDLOG_BUILD_DIR names another),
#   with chromium on PATH (GRIDLOG_CHROMIUM names another browser).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${GRIDLOG_BUILD_DIR:-$root/build}
# The demo's own build will do where there is no default build.
[ -n "${GRIDLOG_BUILD_DIR:-}" ] || [ -x "$build/gridlog-rd" ] || build=$root/build-release
[ -x "$build/gridlog-rd" ] || { echo "season_picture.sh: $build/gridlog-rd is missing: build first" >&2; exit 1; }
browser=${GRIDLOG_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$browser" ] || { echo "season_picture.sh: no chromium on PATH (set GRIDLOG_CHROMIUM)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/gridlog-picture-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The season's verdicts give status 1; only a page that was not written is a failure here.
"$build/gridlog-rd" season show "$here/season.json" --html "$work/season.html" >/dev/null || true
[ -s "$work/season.html" ] || { echo "season_picture.sh: gridlog-rd wrote no page" >&2; exit 1; }
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)  # Chromium will not start as root without it
"$browser" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" \
  --hide-scrollbars --window-size=1000,900 --screenshot="$work/season-page.png" \
  "file://$work/season.html" >/dev/null 2>&1
[ -s "$work/season-page.png" ] || { echo "season_picture.sh: chromium took no picture" >&2; exit 1; }
cp "$work/season-page.png" "$here/season-page.png"
(cd "$work" && sha256sum season.html season-page.png) >"$here/season-page.sha256"
echo "took the demo season's picture: $here/season-page.png"
