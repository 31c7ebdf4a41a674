#!/usr/bin/env bash
# Builds GRIDLOG and runs every test: the in-process suite and the end-to-end runs of the
# built binary on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
# As many build jobs and tests at once as there are cores to run them (nproc counts only the
# cores this process may use, as under taskset); the presets name no number of their own.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
bash scripts/install-deps.sh
cmake --workflow --preset default
