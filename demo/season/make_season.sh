#!/usr/bin/env bash
# Remakes the demo season by real runs: its event files with gridlog-rd event make, and every
# package by a session of gridlog with the stand-in game, each in a fresh copy of the demo
# league's game directory (demo/game), answered as a driver would type it. Then the README's
# picture of the season's web page, taken by headless Chromium.
#
# Race 3 has an event per division (r03g.dat, and r03l.dat for division l, which races the LM
# field). The season plants one of each problem a Race Director meets, and nothing else:
#   race1/bcdr01g5.res       Ben Baxter tampered with his car in the garage (flagged)
#   race3/cder03g5.res       Cal Cooper ran race 3 with race 1's cfg.dat (mismatched)
#   race2/resent/defr02l5.res  Dee Dalton ran her race 2 again and sent both (duplicate, both
#                            listed; the game finished her field in another order)
#   race3/efg-race3.res      Eve Ellis renamed her package (misnamed)
#   Ann Archer sent nothing for race 3 (missing)
# and one decision of the directors, in season.json: Cal Cooper disqualified from race 1.
#
# Usage: bash demo/season/make_season.sh   (after a build; GRIDLOG_BUILD_DIR names another)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${GRIDLOG_BUILD_DIR:-$root/build}
for tool in gridlog gridlog-rd gridlog-standin; do
  [ -x "$build/$tool" ] || { echo "make_season.sh: $build/$tool is missing: build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/gridlog-season-XXXXXX")
trap 'rm -rf "$work"' EXIT

for n in 01 02 03g 03l; do
  "$build/gridlog-rd" event make "$here/r$n.json" -o "$here/r$n.dat" >/dev/null
done
rm -rf "$here/race1" "$here/race2" "$here/race3"

# play RACE DIVISION SESSION INITIALS EVENT DESTINATION [GAME OPTION...]
# With REORDERED=1 the LM field list comes in another order (LM02, LM01, LM03), as in a second
# run of a session whose results differ from the first's.
play() {
  local race=$1 division=$2 session=$3 initials=$4 event=$5 destination=$6
  shift 6
  local dir name
  dir=$(mktemp -d "$work/run-XXXXXX")
  cp -R "$root/demo/game/." "$dir/"
  if [ "${REORDERED:-0}" = 1 ]; then
    # Each entry: its name's length as 4 little-endian bytes, the name and a zero.
    printf '\t\0\0\0LM02.CAR\0\t\0\0\0LM01.CAR\0\t\0\0\0LM03.CAR\0' >"$dir/CARS/LM.LST"
  fi
  cp "$build/gridlog-standin" "$dir/game.exe"
  cp "$here/$event" "$dir/cfg.dat"
  name=$(printf '%s%s%02d%s5' "$initials" "$session" "$race" "$division")
  # The dialogue as a driver types it: initials, TRACKS, CARS, the race CFG file, no
  # parameters file (n), the race number, the division key and the session key. The game
  # executable and the game's own options (save as NAME, tamper with car N) come from
  # gridlog's command line.
  (cd "$dir" && printf '%s\nTRACKS\nCARS\nRACE.CFG\nn%d\n%s%s' "$initials" "$race" "${division^^}" "$session" |
    "$build/gridlog" game.exe -s "$name.stn" "$@" >"$dir/screen.log" 2>&1) || {
    echo "make_season.sh: the session for $destination failed; its screen:" >&2
    cat "$dir/screen.log" >&2
    return 1
  }
  mkdir -p "$(dirname "$here/$destination")"
  cp "$dir/$name.res" "$here/$destination"
}

# The sessions run at the same time: each waits 8 seconds for the briefing and announcement.
pids=()
play 1 g q abc r01.dat race1/abcq01g5.res & pids+=($!)
play 1 g r abc r01.dat race1/abcr01g5.res & pids+=($!)
play 1 g q bcd r01.dat race1/bcdq01g5.res & pids+=($!)
play 1 g r bcd r01.dat race1/bcdr01g5.res -x 1 & pids+=($!)
play 1 g q cde r01.dat race1/cdeq01g5.res & pids+=($!)
play 1 g r cde r01.dat race1/cder01g5.res & pids+=($!)
play 2 l r def r02.dat race2/defr02l5.res & pids+=($!)
REORDERED=1 play 2 l r def r02.dat race2/resent/defr02l5.res & pids+=($!)
play 2 l r efg r02.dat race2/efgr02l5.res & pids+=($!)
play 3 g r bcd r03g.dat race3/bcdr03g5.res & pids+=($!)
play 3 g r cde r01.dat race3/cder03g5.res & pids+=($!)
play 3 l r def r03l.dat race3/defr03l5.res & pids+=($!)
play 3 l r efg r03l.dat race3/efg-race3.res & pids+=($!)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || exit 1

# The README's picture of the page, by the demo's own picture step.
if ! GRIDLOG_BUILD_DIR=$build bash "$here/season_picture.sh"; then
  echo "make_season.sh: the picture is not remade" >&2
fi
echo "made the demo season in $here"
