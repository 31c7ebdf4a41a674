#!/usr/bin/env bash
# The system calls of one session at the format's limits, the tool's against its floor's, in
# both naming variants: counted with strace between the markers that syscall_once sets.
# Usage: bench/count_syscalls.sh [build-bench]   (prints one line per variant and, with -v, the
# calls by name)
set -euo pipefail
build=${1:-build-bench}
once="$build/bench/gridlog_syscall_once"
verbose=${2:-}

count() {  # who variant -> the trace of the calls between the markers
  local log
  log=$(mktemp)
  strace -f -qq -o "$log" "$once" "$1" "$2" >/dev/null
  awk '/gridlog-count-start/{on=1; next} /gridlog-count-end/{on=0} on' "$log"
  rm -f "$log"
}

for variant in 0 1; do
  tool=$(count tool "$variant")
  floor=$(count floor "$variant")
  t=$(grep -c . <<<"$tool")
  f=$(grep -c . <<<"$floor")
  awk -v v="$variant" -v t="$t" -v f="$f" \
    'BEGIN { printf "variant %d: tool %d calls, floor %d calls, ratio %.3f\n", v, t, f, t / f }'
  if [[ $verbose == -v ]]; then
    echo "  tool:";  sed -E 's/^[0-9]+ +//; s/\(.*//' <<<"$tool" | sort | uniq -c | sort -rn
    echo "  floor:"; sed -E 's/^[0-9]+ +//; s/\(.*//' <<<"$floor" | sort | uniq -c | sort -rn
  fi
done
