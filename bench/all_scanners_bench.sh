#!/usr/bin/env bash
# Loads the example list into one virtual scanner, then into N at once with
# --all, each answer 1 ms late on the steady clock; prints the times and
# N's time against one's. Usage: all_scanners_bench.sh BUILD-DIR [N] [ROUNDS]
set -euo pipefail
q=$1/cli/quenlar-cli
n=${2:-3}
rounds=${3:-3}
list=$(cd "$(dirname "$0")/.." && pwd)/examples/price-list.txt

best() {  # the fastest of $rounds runs, in ms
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
all=$(best "$q" load "$list" --all --virtual=normal,realtime,latency=1,count="$n")
echo "one scanner:            $one ms"
echo "$n scanners with --all: $all ms"
awk -v a="$all" -v o="$one" -v n="$n" 'BEGIN { printf "%d scanners take %.2fx the time of one\n", n, a / o }'
