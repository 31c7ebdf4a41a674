#!/usr/bin/env bash
# Builds GRIDLOG and runs every test: the in-process suite and the end-to-end runs of the
# built binary on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --workflow --preset default
