#!/usr/bin/env bash
# The release artifacts, made and checked:
#
#   scripts/package-check.sh [--install] [LINUX_BUILD [WINDOWS_BUILD]]
#
# LINUX_BUILD (build/ by default, the default preset's) and WINDOWS_BUILD (build-windows/, the
# windows preset's) are configured and built first where they are not yet; CI passes the ones
# scripts/test.sh and scripts/windows-check.sh have just built, so nothing is compiled again.
#
# 1. cpack in LINUX_BUILD makes gridlog_<version>_amd64.deb; lintian reports no error on it;
#    its control fields are the ones below, and its files are those `cmake --install` puts under
#    /usr with each manual page gzipped, plus copyright and changelog.Debian.gz;
#    unpacked into a folder of its own (dpkg -x), `man gridlog` there shows the page and the
#    programs run from there.
#    With --install (as root, on a machine where no gridlog package is installed), it is also
#    installed with `apt-get install ./...deb`, `man gridlog` and the programs are tried from
#    /usr, and the package is purged again.
# 2. cpack in WINDOWS_BUILD makes gridlog-<version>-win64.zip: one folder holding every .exe
#    the build has, README.txt, the manual pages as text and the examples, nothing else; each
#    program imports only DLLs of Windows, and runs under Wine from a fresh folder holding only
#    the zip's files (--version and --help, status 0).
# Exits 0 when all of it passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

install_too=0
if [ "${1:-}" = "--install" ]; then
  install_too=1
  shift
fi
linux_build=$(realpath -m "${1:-build}")
windows_build=$(realpath -m "${2:-build-windows}")

fail() {
  echo "package-check: $1" >&2
  exit 1
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=(lintian man-db scdoc groff-base unzip wine wine64 g++-mingw-w64-x86-64-posix)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the Debian packages: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
version=$(sed -n 's/^project(gridlog VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
pages=()
for source in man/*.1.scd; do pages+=("$(basename "$source" .1.scd)"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- The Debian package ------------------------------------------------------------------------
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  cmake --preset default "${launcher[@]}" >/dev/null
fi
cmake --build "$linux_build" >"$work/build-linux.log" || { cat "$work/build-linux.log"; fail "the Linux build failed"; }
deb_version="$version-1"
deb="$linux_build/gridlog_${deb_version}_amd64.deb"
rm -f "$deb"
(cd "$linux_build" && cpack -G DEB >"$work/cpack-deb.log") || { cat "$work/cpack-deb.log"; fail "cpack could not make the Debian package"; }
[ -f "$deb" ] || fail "cpack made no $(basename "$deb")"

# No error (warnings and notes are shown, and allowed).
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
  fail "lintian reports errors on $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gridlog ] || fail "Package: is $(field Package)"
[ "$(field Version)" = "$deb_version" ] || fail "Version: is $(field Version), not $deb_version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: is $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: is $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: is $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer: is '$(field Maintainer)'"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ ", $depends" == *", $library ("* ]] || fail "Depends: names no $library (it is '$depends')"
done

# The files, exactly: what `cmake --install` puts under /usr (held file by file by the install
# tests), with each manual page gzipped, and Debian's copyright and changelog.
installed="$work/install-root"
DESTDIR="$installed" cmake --install "$linux_build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install of $linux_build failed"; }
expected="$work/deb-expected"
{
  (cd "$installed" && find . -type f | sed 's|^\./||; s|^\(usr/share/man/man[0-9]/.*\)$|\1.gz|')
  echo usr/share/doc/gridlog/copyright
  echo usr/share/doc/gridlog/changelog.Debian.gz
} | sort >"$expected"
for program in gridlog gridlog-rd gridlog-standin; do
  grep -qx "usr/bin/$program" "$expected" || fail "the install puts no $program into /usr/bin"
done
for page in "${pages[@]}"; do
  grep -qx "usr/share/man/man1/$page.1.gz" "$expected" || fail "the install puts no manual page $page.1"
done
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/deb-files"
diff -u "$expected" "$work/deb-files" >&2 || fail "the Debian package's files are not the ones expected (- expected, + in the package)"
if dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$'; then
  fail "a file of the Debian package is not root's"
fi

# Unpacked into a folder of its own: the pages through man, the programs run.
unpacked="$work/deb-root"
dpkg -x "$deb" "$unpacked"
for page in "${pages[@]}"; do
  shown=$(MANPATH="$unpacked/usr/share/man" MANWIDTH=80 man -P cat "$page" 2>"$work/man.err") ||
    fail "man $page from the unpacked package failed: $(cat "$work/man.err")"
  [[ "$shown" == *"$page - "* ]] || fail "man $page from the unpacked package shows no NAME line"
done
"$unpacked/usr/bin/gridlog" --version | grep -qx 'GRIDLOG results .*' || fail "the packaged gridlog --version"
"$unpacked/usr/bin/gridlog-rd" --version >/dev/null || fail "the packaged gridlog-rd --version"
"$unpacked/usr/bin/gridlog-standin" --version >/dev/null || fail "the packaged gridlog-standin --version"
echo "package-check: $(basename "$deb"): lintian without errors, Depends: $depends;" \
  "$(wc -l <"$work/deb-files") files; man and the programs work from it unpacked"

if [ "$install_too" -eq 1 ]; then
  if dpkg-query -W -f='${Status}' gridlog 2>/dev/null | grep -q "installed"; then
    fail "a gridlog package is installed already: --install leaves such a machine alone"
  fi
  trap '$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y gridlog >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $(basename "$deb") failed"; }
  MANWIDTH=80 man -P cat gridlog | grep -q '^NAME' || fail "man gridlog shows no page after the install"
  [ "$(man -w gridlog)" = /usr/share/man/man1/gridlog.1.gz ] || fail "man gridlog finds $(man -w gridlog)"
  /usr/bin/gridlog --version >/dev/null || fail "the installed gridlog --version"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y gridlog >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge gridlog failed"; }
  [ ! -e /usr/bin/gridlog ] && [ ! -e /usr/share/doc/gridlog ] || fail "the purge left files of gridlog"
  trap 'rm -rf "$work"' EXIT
  echo "package-check: apt-get install ./$(basename "$deb") installed it, man gridlog showed the page; purged again"
fi

# --- The Windows zip ---------------------------------------------------------------------------
if [ ! -f "$windows_build/CMakeCache.txt" ]; then
  cmake --preset windows "${launcher[@]}" >/dev/null
fi
cmake --build "$windows_build" >"$work/build-windows.log" || { cat "$work/build-windows.log"; fail "the Windows build failed"; }
folder="gridlog-$version-win64"
zip="$windows_build/$folder.zip"
rm -f "$zip"
(cd "$windows_build" && cpack -G ZIP >"$work/cpack-zip.log") || { cat "$work/cpack-zip.log"; fail "cpack could not make the zip"; }
[ -f "$zip" ] || fail "cpack made no $(basename "$zip")"

programs=()
for program in gridlog gridlog-rd gridlog-standin gridlog-dosbox; do
  [ -f "$windows_build/$program.exe" ] && programs+=("$program.exe")
done
[ ${#programs[@]} -gt 0 ] || fail "the Windows build has no program"
{
  for program in "${programs[@]}"; do echo "$folder/$program"; done
  echo "$folder/README.txt"
  for page in "${pages[@]}"; do echo "$folder/manual/$page.txt"; done
  (cd demo && find game -type f | sed "s|^|$folder/examples/|")
  for example in event.json oval-league.txt make_sample_files.py GAME.BAT dbox.cfg; do
    echo "$folder/examples/$example"
  done
} | sort >"$expected"
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/zip-files"
diff -u "$expected" "$work/zip-files" >&2 || fail "the zip's files are not the ones expected (- expected, + in the zip)"

fresh="$work/fresh"
mkdir "$fresh"
unzip -q "$zip" -d "$fresh"
texts=(README.txt)
for page in "${pages[@]}"; do texts+=("manual/$page.txt"); done
for text in "${texts[@]}"; do
  file="$fresh/$folder/$text"
  [ -s "$file" ] || fail "$text is empty"
  if grep -q $'[^\r]$' "$file" || grep -q $'\e' "$file"; then
    fail "$text has a line without CR LF or an escape sequence"
  fi
done

# Only DLLs of Windows itself: a DLL of any other name would be looked for beside the program.
system_dlls=" kernel32.dll msvcrt.dll advapi32.dll user32.dll ntdll.dll shell32.dll ucrtbase.dll "
for program in "${programs[@]}"; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$fresh/$folder/$program" | awk '/DLL Name:/ {print tolower($3)}'); do
    [[ "$system_dlls" == *" $dll "* ]] || fail "$program imports $dll, which is not a DLL of Windows"
  done
done

export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.cache/gridlog-wine}" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix at $WINEPREFIX (scripts/windows-check.sh makes it)"
unset WINEPATH
for program in "${programs[@]}"; do
  for option in --version --help; do
    status=0
    (cd "$fresh/$folder" && wine "./$program" "$option" >"$work/out" 2>"$work/err" </dev/null) || status=$?
    [ "$status" -eq 0 ] || fail "wine $program $option: status $status ($(head -c 300 "$work/err"))"
    [ -s "$work/out" ] || fail "wine $program $option printed nothing"
    [ "$option" = --version ] && shown=$(head -n 1 "$work/out" | tr -d '\r')
  done
  echo "package-check: wine $program --version: $shown (from the unzipped folder)"
done
echo "package-check: $(basename "$zip"): ${programs[*]}, README.txt, ${#pages[@]} manual pages, the examples"
echo "package-check: passed"
