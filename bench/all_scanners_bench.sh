#!/usr/bin/env bash
# Loads the example list into one virtual scanner, then into N at once with
# --all for each N given, each answer 1 ms late on the steady clock; prints
# the times and each N's time against one's, in one run.
# Usage: all_scanners_bench.sh BUILD-DIR [N...] (default: 3 8); ROUNDS=3 in the
# environment sets how many runs of each count (the fastest is taken).
set -euo pipefail
q=$1/cli/quenlar-cli
shift
counts=("${@:-3 8}")
read -ra counts <<<"${counts[*]}"
rounds=${ROUNDS:-3}
list=$(cd "$(dirname "$0")/.." && pwd)/examples/price-list.txt

best() {  # the fastest of $rounds runs, in ms; a failed run fails the bench
  local best=0 start took i
  for ((i = 0; i < rounds; ++i)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    took=$((($(date +%s%N) - start) / 1000000))
    ((best == 0 || took < best)) && best=$took
  done
  echo "$best"
}

one=$(best "$q" load "$list" --virtual=normal,realtime,latency=1)
printf '%-24s %6d ms\n' "one scanner:" "$one"
for n in "${counts[@]}"; do
  all=$(best "$q" load "$list" --all --virtual=normal,realtime,latency=1,count="$n")
  awk -v a="$all" -v o="$one" -v n="$n" \
    'BEGIN { printf "%-24s %6d ms  %.2fx one\n", n " scanners with --all:", a, a / o }'
done
