#!/usr/bin/env bash
# The Windows build, checked under Wine: gridlog-rd.exe, and the tests of what it, the tool
# (gridlog.exe) and the stand-in game are built from (util, format, the Win32 whole files; the tool's
# Windows files: names in code page 437 as "\\?\" paths, durable files, the directory lock,
# identities; and its run: console, console events, sleep and launch).
#
#   scripts/windows-check.sh
#
# 1. installs the Debian packages it needs that are missing (mingw-w64, Wine, GoogleTest's
#    sources, the two header-only libraries of gridlog-rd);
# 2. makes the Wine prefix once, without fetching anything (WINEPREFIX, by default
#    ~/.cache/gridlog-wine);
# 3. configures and builds the windows preset (build-windows/), and checks that every .exe
#    imports system DLLs only;
# 4. runs the Windows unit tests under Wine and prints GoogleTest's summary, then the tool's
#    console on a real console (Wine on a pseudo-terminal, tests/windows/console_win32_test.py);
# 4b. runs the DOSBox launcher gridlog-dosbox.exe against a stand-in for DOSBox
#    (tests/windows/dosbox_check.sh: its arguments, dbox.conf, dbox.log);
# 5. holds gridlog-rd.exe against the Linux build (the default preset's gridlog-rd) on the demo
#    league: `event make` writes the same cfg.dat, byte for byte, and `package show --json`
#    prints the same JSON with the same exit status, for the demo season's packages, and
#    `season show` writes the same grid, CSV, JSON and page for the demo season.
# Exits 0 when all of it passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

packages=(cmake make g++ g++-mingw-w64-x86-64-posix wine wine64 googletest nlohmann-json3-dev libcli11-dev
  python3-pexpect python3-pyte)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.cache/gridlog-wine}" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Without Mono and Gecko: wineboot would otherwise offer to fetch them.
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
  wineserver -w
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# ccache keeps the compiles that read the precompiled test headers only when told that the
# header's macros and __TIME__ may be taken as they stand (cmake/test_headers.cmake).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
cmake --preset windows "${launcher[@]}" >/dev/null
cmake --build --preset windows

# Only DLLs of Windows itself: a DLL of any other name would be looked for beside the program,
# in a game folder that drivers pass around.
system_dlls=" kernel32.dll msvcrt.dll advapi32.dll user32.dll ntdll.dll shell32.dll ucrtbase.dll "
for exe in build-windows/*.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
    if [[ "$system_dlls" != *" $dll "* ]]; then
      echo "windows-check: $exe imports $dll, which is not a DLL of Windows" >&2
      exit 1
    fi
  done
done
for exe in gridlog gridlog-rd gridlog-standin; do
  echo "$exe.exe imports: $(x86_64-w64-mingw32-objdump -p "build-windows/$exe.exe" | awk '/DLL Name:/ {printf "%s ", $3}')"
done

log=build-windows/windows-tests.log
status=0
wine build-windows/gridlog_windows_tests.exe >"$log" 2>&1 || status=$?
sed -n '/^\[==========\] .* ran\./,$p' "$log"
if [ "$status" -ne 0 ]; then
  echo "windows-check: the Windows unit tests failed under Wine (exit status $status); the whole run is in $log" >&2
  exit 1
fi

# The tool's in-process suites (tests/windows/CMakeLists.txt lists those left out and why),
# the fault-injection sweeps and the driver's suites' sweeps over every cut and every failing
# operation included: there each failing file operation is the Windows build's. Wine runs a
# program on one core: the suites are split into as many GoogleTest shards as there are cores
# (or CTEST_PARALLEL_LEVEL), all run at once, each in a Wine process of its own.
if [ -f build-windows/gridlog_windows_sessions.exe ]; then
  shards="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
  pids=()
  for ((shard = 0; shard < shards; shard++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard wine build-windows/gridlog_windows_sessions.exe \
      >"build-windows/windows-sessions.$shard.log" 2>&1 &
    pids+=("$!")
  done
  failed=0
  for ((shard = 0; shard < shards; shard++)); do
    log=build-windows/windows-sessions.$shard.log
    status=0
    wait "${pids[shard]}" || status=$?
    echo "The tool's in-process suites, shard $((shard + 1)) of $shards:"
    sed -n '/^\[==========\] .* ran\./,$p' "$log"
    if [ "$status" -ne 0 ]; then
      echo "windows-check: the tool's in-process suites failed under Wine (exit status $status); the whole run is in $log" >&2
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
fi

# The Debian python3, whose pexpect and pyte the packages above installed (not another python3
# first on PATH).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" tests/windows/console_win32_test.py build-windows

# The DOSBox launcher, against a stand-in for DOSBox that writes down what it was handed.
bash tests/windows/dosbox_check.sh build-windows

# The Linux build's gridlog-rd, for the same inputs.
cmake --preset default "${launcher[@]}" >/dev/null
cmake --build --preset default --target gridlog-rd
linux=("$root/build/gridlog-rd")
windows=(wine "$root/build-windows/gridlog-rd.exe")
# Each build in a folder of its own, given the same command lines with the same relative names,
# so that even the lines that name a file are the same text.
out=build-windows/compare
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
demo=../../../demo
run_both() {  # NAME ARGUMENTS...: NAME.out, NAME.err and NAME.status in each folder
  local name=$1 build
  shift
  for build in linux windows; do
    local program=("${linux[@]}")
    [ "$build" = windows ] && program=("${windows[@]}")
    local status=0
    (cd "$out/$build" && "${program[@]}" "$@" >"$name.out" 2>"$name.err") || status=$?
    echo "$status" >"$out/$build/$name.status"
  done
}
run_both event-make event make "$demo/event.json" -o cfg.dat
packages_shown=()
for package in demo/season/race1/*.res; do packages_shown+=("../../../$package"); done
run_both package-show package show --json --event "$demo/season/r01.dat" "${packages_shown[@]}"
# The whole demo season: every package found in its folders, the grid on the terminal, and the
# CSV, JSON and page written through temporary names.
run_both season-show season show "$demo/season/season.json" --csv season.csv --json season.json --html season.html

failed=0
for file in cfg.dat event-make.{out,err,status} package-show.{out,err,status} \
    season-show.{out,err,status} season.csv season.json season.html; do
  if cmp -s "$out/linux/$file" "$out/windows/$file"; then
    echo "same bytes from both builds: $file ($(stat -c %s "$out/linux/$file") bytes)"
  else
    echo "windows-check: $file differs between the Linux and the Windows build (in $out/)" >&2
    failed=1
  fi
done
[ -s "$out/linux/cfg.dat" ] || { echo "windows-check: event make wrote no cfg.dat" >&2; failed=1; }
[ -s "$out/linux/package-show.out" ] || { echo "windows-check: package show printed nothing" >&2; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo "windows-check: passed"
