#!/usr/bin/env bash
# A screen that goes away in the middle of a run (gridlog | head, a terminal window closed
# under a pipe) must not end the run with the game files changed: the writes fail, the run goes
# on to its end and puts everything back.
# Usage: test_closed_screen.sh GRIDLOG GRIDLOG-RD STANDIN-GAME SOURCE-DIR SCRATCH-DIR
set -euo pipefail
gridlog=$1 rd=$2 game=$3 source=$4 scratch=$5
mkdir -p "$scratch"
dir=$(mktemp -d "$scratch/closed-screen-XXXXXX")
cp -R "$source/demo/game/." "$dir/"
cp "$game" "$dir/game.exe"
"$rd" event make "$source/demo/event.json" -o "$dir/cfg.dat" 2>/dev/null

tree() { (cd "$dir" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
before=$(tree)

# The game saves nothing (-n): the run ends at the missing results file, after the restore.
set +e
(
  cd "$dir" && printf 'abc\nTRACKS\nCARS\nRACE.CFG\nn7\nGr' | "$gridlog" game.exe -n | head -c 100 >/dev/null
  exit "${PIPESTATUS[1]}"
)
status=$?
set -e
after=$(tree)

if [ "$status" -ne 1 ]; then
  echo "gridlog ended with status $status; expected 1, the end at the missing results file"
  exit 1
fi

if [ "$before" != "$after" ]; then
  echo "the game directory changed:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi
echo "the game directory is as before"
rm -rf "$dir"
