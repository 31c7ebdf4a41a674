#!/usr/bin/env bash
# The DOSBox launcher of the Windows build under Wine, against a stand-in for DOSBox that
# writes down what it was handed (gridlog_dosbox_standin.exe; there is no Windows DOSBox here):
#
#   tests/windows/dosbox_check.sh BUILD-WINDOWS
#
# dbox.exe (gridlog-dosbox.exe) in a game folder whose path holds blanks, dosbox= naming the
# stand-in by its Windows path: DOSBox's arguments come back as the launcher meant them (the
# command line quoted as the C runtime splits it), the configuration it was handed is
# dbox.conf, written on the first run and kept after the driver's change, its output is in
# dbox.log and none on the launcher's own, and the status is the stand-in's. A dosbox= that
# names no program (a relative one, taken from the game folder) is named in the message, and
# without a game the launcher says so; the stand-in is then not started. Exits 0 when all of it holds.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "$build/dosbox-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "dosbox-check: $1" >&2
  exit 1
}
# Wine shows the host's / as drive Z:.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

game="$work/game folder (1)"
record="$work/record"
mkdir -p "$game" "$record" "$work/DOSBox 0.74"
cp "$build/gridlog-dosbox.exe" "$game/dbox.exe"
cp "$build/gridlog_dosbox_standin.exe" "$work/DOSBox 0.74/DOSBox.exe"
dosbox=$(windows_path "$work/DOSBox 0.74/DOSBox.exe")
printf 'game=GAME.BAT\r\ndosbox=%s\r\n' "$dosbox" >"$game/dbox.cfg"
export STANDIN_RECORD
STANDIN_RECORD=$(windows_path "$record")
unset DBOX_GAME

status=0
(cd "$game" && wine dbox.exe OVAL abcr07g5.stn >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 3 ] || fail "the launcher's status is $status, not the stand-in's 3 ($(cat "$work/err"))"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "the launcher wrote: $(cat "$work/out" "$work/err")"
folder=$(windows_path "$game")
printf '%s\n' "$dosbox" -conf "$folder\\dbox.conf" -c "mount c \"$folder\"" -c c: -c \
  "call GAME.BAT OVAL abcr07g5.stn" -c exit >"$work/expected"
diff -u "$work/expected" "$record/args.txt" >&2 || fail "DOSBox's arguments (- meant, + as the stand-in got them)"
grep -qx '\[autoexec\]' "$game/dbox.conf" || fail "dbox.conf is no DOSBox configuration"
cmp -s "$game/dbox.conf" "$record/conf.txt" || fail "the configuration the stand-in was handed is not dbox.conf"
grep -q 'stand-in DOSBox output' "$game/dbox.log" && grep -q 'stand-in DOSBox errors' "$game/dbox.log" ||
  fail "dbox.log does not hold the stand-in's output"

# The driver's change is kept; no temporary file is left.
sed -i 's/cycles=auto/cycles=max/' "$game/dbox.conf"
cp "$game/dbox.conf" "$work/tuned"
status=0
(cd "$game" && wine dbox.exe -h >/dev/null 2>&1) || status=$?
[ "$status" -eq 3 ] || fail "the second run's status is $status"
cmp -s "$work/tuned" "$game/dbox.conf" || fail "dbox.conf was not kept as the driver changed it"
[ "$(cd "$game" && ls | tr '\n' ' ')" = "dbox.cfg dbox.conf dbox.exe dbox.log " ] ||
  fail "the game folder holds: $(cd "$game" && ls | tr '\n' ' ')"

# dosbox= naming no program: the launcher says that DOSBox could not be started, and why.
printf 'game=GAME.BAT\r\ndosbox=DOSBox\\none.exe\r\n' >"$game/dbox.cfg"
status=0
(cd "$game" && wine dbox.exe >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "the status with a missing DOSBox is $status"
grep -qF "dbox.exe: DOSBox ($folder\DOSBox\none.exe) could not be started: " "$work/err" ||
  fail "the message with a missing DOSBox: $(cat "$work/err")"

# No game named: a message, status 1, DOSBox not started.
rm "$record/args.txt"
printf 'dosbox=%s\r\n' "$dosbox" >"$game/dbox.cfg"
status=0
(cd "$game" && wine dbox.exe >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "the status without a game is $status"
grep -q "^dbox.exe: which DOS game should DOSBox run? Write it in .*dbox.cfg as a line game=NASCAR2.EXE" \
  "$work/err" || fail "the message without a game: $(cat "$work/err")"
[ ! -e "$record/args.txt" ] || fail "the stand-in ran without a game"
echo "dosbox-check: gridlog-dosbox.exe handed the stand-in DOSBox its arguments, dbox.conf and dbox.log as meant"
