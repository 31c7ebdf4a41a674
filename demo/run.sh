#!/usr/bin/env bash
# The GRIDLOG demo: one league session, from both sides, in a fresh temporary game directory.
#
# 1. Builds gridlog, gridlog-rd and the stand-in game (the release preset, without the tests),
#    after installing the few Debian packages that this build needs. The build's progress is
#    shown on one line; its whole output goes to a log, named when the build fails.
# 2. Lays the demo league's game directory out in a temporary directory, with the stand-in
#    game as game.exe, and makes the event config file cfg.dat from demo/event.json with
#    gridlog-rd, as the Race Directors would; shows the briefing that gridlog-rd reads back
#    from it and writes the whole event, read back, to event.json there.
# 3. Runs gridlog there on your terminal: answer its questions as a driver would (game.exe,
#    no run parameters, your initials, TRACKS, CARS, RACE.CFG, race 7, G, r); the stand-in
#    game then asks under which name to save the results: type the name gridlog announced.
#    The driver's last lines stay on the screen until you press Enter.
# 4. Shows the Race Directors' report of the results package with gridlog-rd.
# 5. Shows the demo league's season (demo/season: packages of real runs, with one problem of
#    each kind planted) as the Race Directors judge it, and writes its web page.
#
# Every line it writes fits an 80x25 screen. GRIDLOG_DEMO_NO_BUILD=1 skips step 1 (the tests
# run the demo against a build of their own, with GRIDLOG_BUILD_DIR naming it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GRIDLOG_BUILD_DIR:-$root/build-release}

# Shows a build's progress lines ("[ 42%] Building ...") as they come, on one line of the
# terminal (each on its own line when the output is not a terminal), and keeps every line of
# the build's output in the log.
show_build_progress() {
  local log=$1 line
  : >"$log"
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ $line == "["*"%]"* ]] || continue
    if [ -t 1 ]; then
      printf '\r\033[K  %.76s' "$line"
    else
      printf '  %s\n' "$line"
    fi
  done
  if [ -t 1 ]; then printf '\r\033[K'; fi
}

# The reports' long lines (a package's problems in words) broken at blanks, so that the demo's
# every line fits an 80-column screen.
fit_screen() { fold -s -w 80; }

# Step 1: the build.
if [ "${GRIDLOG_DEMO_NO_BUILD:-0}" != 1 ]; then
  echo "Checking the Debian packages that the build needs..."
  bash "$root/scripts/install-deps.sh" --demo
  echo "Building GRIDLOG (about a minute the first time)..."
  build=$root/build-release  # the release preset's build directory
  mkdir -p "$build"
  log="$build/demo-build.log"
  export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # a job per core
  set +e
  # The whole preset at once (its three programs, and the manual pages where scdoc is
  # installed), so that the progress runs once from 0 to 100%.
  (cd "$root" && cmake --preset release && cmake --build --preset release) 2>&1 |
    show_build_progress "$log"
  built=${PIPESTATUS[0]}
  set -e
  if [ "$built" -ne 0 ]; then
    echo "The build failed (status $built). The end of its log, $log:"
    tail -n 20 "$log"
    exit 1
  fi
  echo "Built gridlog, gridlog-rd and the stand-in game in $build"
fi

# Step 2: the game directory and the event, as the Race Directors publish it.
dir=$(mktemp -d "${TMPDIR:-/tmp}/gridlog-demo-XXXXXX")
cp -R "$root/demo/game/." "$dir/"
cp "$build/gridlog-standin" "$dir/game.exe"
"$build/gridlog-rd" event make "$root/demo/event.json" -o "$dir/cfg.dat" >/dev/null
echo "The demo game directory is $dir"
echo
# What the driver will be shown, in the tool's own words; the whole description goes to a file,
# so that every line here stays on an 80x25 screen.
echo "Race Directors: made cfg.dat; gridlog-rd event show --briefing reads it back:"
"$build/gridlog-rd" event show "$dir/cfg.dat" --briefing
"$build/gridlog-rd" event show "$dir/cfg.dat" -o "$dir/event.json" >/dev/null
echo "The whole event as gridlog-rd reads it: $dir/event.json"
echo
read -r -p "Press Enter to start gridlog as the driver... " _ || true

# Step 3: the driver's session.
cd "$dir"
status=0
"$build/gridlog" || status=$?
echo
echo "gridlog ended with exit status $status"
# The driver's last lines stay on the screen until the Race Directors' part begins.
read -r -p "Press Enter for the Race Directors' part... " _ || true

# Step 4: the Race Directors judge the package the driver sends back.
shopt -s nullglob
packages=(*.res)
if [ ${#packages[@]} -gt 0 ]; then
  echo
  echo "Race Directors: the package the driver sends back, judged against the event:"
  report=0
  "$build/gridlog-rd" package show "${packages[@]}" --cfg-length "$(stat -c %s RACE.CFG)" --event cfg.dat |
    fit_screen || report=$?
  echo "gridlog-rd ended with exit status $report"
fi

# Step 5: the Race Directors judge the demo league's whole season.
echo
echo "Race Directors: the demo league's season, every package judged at once:"
"$build/gridlog-rd" season show "$root/demo/season/season.json" --html "$dir/season.html" | fit_screen || true
echo "The season's web page: $dir/season.html"

# The demo's status is the driver's run's; further steps go above this line.
exit "$status"
