#!/usr/bin/env bash
# Installs, on a Debian machine, whatever the build, the tests and the demo need and is missing.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev python3-pexpect python3-pyte nlohmann-json3-dev libcli11-dev
          clang libclang-rt-14-dev libbenchmark-dev dosbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  # dosbox is optional: its test reports itself skipped where it cannot be had.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" ||
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]/dosbox/}"
fi
