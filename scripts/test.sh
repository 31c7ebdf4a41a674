#!/usr/bin/env bash
# Builds GRIDLOG and runs every test: the in-process suite and the end-to-end runs of the
# built binary on a pseudo-terminal.
#   scripts/test.sh [--without-sweeps] [PRESET]
# PRESET: default (the default) or asan, the sanitizers' build. --without-sweeps leaves out the
# crash-point sweeps (CTest label sweep), for CI, which runs every one of them under the
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
skip='e2e'
if [ "${1:-}" = "--without-sweeps" ]; then
  skip='e2e|sweep'
  shift
fi
preset="${1:-default}"
# As many build jobs and tests at once as there are cores to run them (nproc counts only the
# cores this process may use, as under taskset); the presets name no number of their own.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
# Every pass runs, and a failure in any fails the whole.
status=0
# The in-process suite and the checks of the tree, a test per core.
ctest --preset "$preset" -LE "$skip" || status=1
# The end-to-end runs, three per core: each mostly waits (for the tool's seconds of briefing and
# announcement, for the game), so that one per core would leave the cores idle most of the time.
# The runs under Wine (the default build only) keep a core each.
ctest --preset "$preset" -L e2e -LE wine --parallel "$((3 * CTEST_PARALLEL_LEVEL))" || status=1
if ctest --preset "$preset" -N -L wine | grep -q 'Test *#'; then
  ctest --preset "$preset" -L wine || status=1
fi
exit "$status"
