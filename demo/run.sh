#!/usr/bin/env bash
# The GRIDLOG demo: one league session, from both sides, in a fresh temporary game directory.
#
# 1. Builds gridlog, gridlog-rd and the stand-in game (installing what the build needs).
# 2. Lays the demo league's game directory out in a temporary directory, with the stand-in
#    game as game.exe, and makes the event config file cfg.dat from demo/event.json with
#    gridlog-rd, as the Race Directors would.
# 3. Runs gridlog there on your terminal: answer its questions as a driver would (game.exe,
#    no run parameters, your initials, TRACKS, CARS, RACE.CFG, race 7, G, r); the stand-in
#    game then asks under which name to save the results: type the name gridlog announced.
# 4. Shows the Race Directors' report of the results package with gridlog-rd.
#
# GRIDLOG_DEMO_NO_BUILD=1 skips step 1 (the tests run the demo against a build of their own,
# with GRIDLOG_BUILD_DIR naming it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GRIDLOG_BUILD_DIR:-$root/build}

if [ "${GRIDLOG_DEMO_NO_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
  (cd "$root" && cmake --preset default >/dev/null && cmake --build build -j4 --target gridlog gridlog-rd gridlog-standin >/dev/null)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/gridlog-demo-XXXXXX")
cp -R "$root/demo/game/." "$dir/"
cp "$build/gridlog-standin" "$dir/game.exe"
"$build/gridlog-rd" event make "$root/demo/event.json" -o "$dir/cfg.dat"
echo "The demo game directory is $dir"
echo "Race Directors: made cfg.dat for this event:"
# sed, not head: it reads to the end, so gridlog-rd never writes into a closed pipe (which,
# with pipefail, would end the demo here).
"$build/gridlog-rd" event show "$dir/cfg.dat" | sed -n 1,12p
echo
read -r -p "Press Enter to start gridlog as the driver... " _ || true

cd "$dir"
status=0
"$build/gridlog" || status=$?
echo
echo "gridlog ended with exit status $status"
shopt -s nullglob
packages=(*.res)
if [ ${#packages[@]} -gt 0 ]; then
  echo
  echo "Race Directors: the package the driver sends back, judged against the event:"
  report=0
  "$build/gridlog-rd" package show "${packages[@]}" --cfg-length "$(stat -c %s RACE.CFG)" --event cfg.dat || report=$?
  echo "gridlog-rd ended with exit status $report"
fi
exit "$status"
