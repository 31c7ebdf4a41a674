#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time from its seed corpus, and once over the
# inputs that once found a fault. Usage: fuzz/smoke.sh BUILD-DIR [SECONDS-PER-TARGET]
# The seeds are copied to a scratch directory, so the kept corpus does not grow by itself; an
# input that finds a fault is kept in BUILD-DIR/fuzz-crashes/. As many targets run at once as
# there are cores (each fuzzes on one), every one for the whole of its seconds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: fuzz/smoke.sh BUILD-DIR [SECONDS]}"
seconds="${2:-5}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One target: the kept inputs once, then its seconds from the seeds; what it reports goes to
# $scratch/TARGET.out, and its status says whether it found a fault.
smoke() {
  local corpus="$1" target fuzzer runs
  target="$(basename "$corpus")"
  fuzzer="$build/fuzz/fuzz_$target"
  mkdir -p "$scratch/$target/corpus" "$build/fuzz-crashes" || return 1
  cp "$corpus"* "$scratch/$target/corpus/" || return 1
  if [ -d "$here/regressions/$target" ] && [ -n "$(ls -A "$here/regressions/$target")" ]; then
    "$fuzzer" -runs=0 "$here/regressions/$target"/* >"$scratch/$target/regressions.log" 2>&1 ||
      { cat "$scratch/$target/regressions.log"; return 1; }
  fi
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-crashes/$target-" "$scratch/$target/corpus" >"$scratch/$target/fuzz.log" 2>&1 ||
    { tail -n 40 "$scratch/$target/fuzz.log"; echo "fuzz_$target found a fault; the input is kept in $build/fuzz-crashes/"; return 1; }
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target/fuzz.log" | grep -o '[0-9]*$')"
  echo "fuzz_$target: $runs executions in ${seconds}s, no fault"
}

targets=()
for corpus in "$here"/corpus/*/; do
  target="$(basename "$corpus")"
  targets+=("$target")
  while [ "$(jobs -pr | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  smoke "$corpus" >"$scratch/$target.out" 2>&1 && touch "$scratch/$target.passed" &
done
wait
# Each target's report in order, and a failure if any found a fault.
status=0
for target in "${targets[@]}"; do
  cat "$scratch/$target.out"
  [ -e "$scratch/$target.passed" ] || status=1
done
exit "$status"
