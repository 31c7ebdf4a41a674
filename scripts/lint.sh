#!/usr/bin/env bash
# clang-tidy (.clang-tidy: warnings are errors) over every file the two builds compile:
#
#   scripts/lint.sh [JOBS]
#
# 1. every file of src/, tests/, testing/ and fuzz/ that the default build compiles, from its
#    compile_commands.json (build/);
# 2. the files only the Windows build compiles (src/platform/*_win32.cpp, testing/*_win32.cpp,
#    tests/windows/), from the windows preset's compile_commands.json (build-windows/), parsed as
#    64-bit Windows code (clang's x86_64-w64-mingw32 target) against mingw-w64's headers and its
#    GCC's C++ library, the ones the Windows build compiles with.
# A tree that is not configured yet is configured first (nothing is built). JOBS: as many files
# at once (by default one per core). Each pass's report goes to standard output; exits 0 when
# both found nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs="${1:-$(nproc)}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -f build/compile_commands.json ] || cmake --preset default >/dev/null
[ -f build-windows/compile_commands.json ] || cmake --preset windows "${launcher[@]}" >/dev/null

status=0
echo "clang-tidy: the default build's files"
run-clang-tidy -p build -j "$jobs" -quiet "$root/(src|tests|testing|fuzz)/" || status=1

# The cross compiler's own C++ library directories, in its order (the C headers clang finds
# itself from the target's sysroot; GCC's intrinsics headers are not clang's, so only c++/).
mingw_cxx=x86_64-w64-mingw32-g++-posix
windows_args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++
  # The Windows build's own GCC options (-Wno-stringop-overread ...), which clang does not know.
  -extra-arg=-Wno-unknown-warning-option)
while read -r dir; do
  windows_args+=("-extra-arg=-isystem$dir")
done < <("$mingw_cxx" -x c++ -E -v /dev/null 2>&1 |
  sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./s/^ \(.*\/c++.*\)$/\1/p')
# The Windows build's compile commands without a forced include of a precompiled header
# (cmake/test_headers.cmake): clang would be led to GCC's .gch beside it, which it cannot read.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
python3 - build-windows/compile_commands.json "$commands/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for entry in entries:
    entry["command"] = re.sub(r" -Winvalid-pch| -include \S*cmake_pch\.hxx", "", entry["command"])
json.dump(entries, open(sys.argv[2], "w"), indent=1)
PY
echo "clang-tidy: the Windows build's own files"
run-clang-tidy -p "$commands" -j "$jobs" -quiet "${windows_args[@]}" \
  "$root/(src|testing)/.*_win32\.cpp" "$root/tests/windows/" || status=1
exit "$status"
