#!/usr/bin/env bash
# Installs, on a Debian machine, the Debian packages that GRIDLOG needs and that are missing.
#
#   install-deps.sh          everything: the build with its tests, the end-to-end runs, the
#                            manual pages, the sanitizer and fuzzing builds, the benchmarks,
#                            DOSBox and a browser (with node and npm, which drive it) for the
#                            tests of pages, and the Windows build's cross compiler, Wine and
#                            GoogleTest's sources, as .ci/run needs them
#   install-deps.sh --demo   only what demo/run.sh needs: a compiler, CMake and the two
#                            libraries of gridlog-rd
set -euo pipefail

demo_packages=(cmake g++ make nlohmann-json3-dev libcli11-dev)
all_packages=("${demo_packages[@]}" libgtest-dev libgmock-dev python3-pexpect python3-pyte
              scdoc man-db clang clang-format clang-tidy libclang-rt-14-dev libbenchmark-dev chromium
              strace e2fsprogs mount dosfstools fusefat dosbox
              g++-mingw-w64-x86-64-posix wine wine64 googletest)
# node and npm drive the browser; a machine that has them from elsewhere (nodesource's node
# bundles its npm) keeps them: Debian's npm would not install beside it.
command -v node >/dev/null || all_packages+=(nodejs)
command -v npm >/dev/null || all_packages+=(npm)
# Where the archive lacks it, a test that needs it reports itself skipped.
optional_packages=(dosbox)

case "${1:-}" in
  "") packages=("${all_packages[@]}") ;;
  --demo) packages=("${demo_packages[@]}") ;;
  *) echo "usage: install-deps.sh [--demo]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing the Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; then
  required=()
  for p in "${missing[@]}"; do
    [[ " ${optional_packages[*]} " == *" $p "* ]] || required+=("$p")
  done
  [ ${#required[@]} -gt 0 ] || exit 0
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${required[@]}"
fi
