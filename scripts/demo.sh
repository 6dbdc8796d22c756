#!/usr/bin/env bash
# The main job, end to end: build, load the example price list into the
# virtual scanner, then scan a few of its barcodes out of the flash the load
# wrote.
#   scripts/demo.sh                 the virtual scanner
#   scripts/demo.sh --native        the first real scanner attached
#   scripts/demo.sh --device PATH   the real scanner at PATH (in loading or direct mode)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh" --if-missing
cmake -S "$top" -B "$build" -DQUENLAR_BENCH=OFF >/dev/null
cmake --build "$build" --target quenlar-cli -j"$(nproc)" >/dev/null

list="$top/examples/price-list.txt"
flash="$build/demo-flash.bin"
rm -f "$flash"
device=("--virtual=normal,flash=$flash")
if [[ "${1:-}" == "--native" ]]; then device=(); elif [[ $# -gt 0 ]]; then device=("$@"); fi
echo "== loading $list"
"$build/cli/quenlar-cli" load "$list" "${device[@]}"
if [[ -f "$flash" ]]; then
  echo "== scanning barcodes from the scanner's flash"
  # The first three barcodes of the list, and one that is not there.
  mapfile -t codes < <(tail -n +2 "$list" | head -n 3 | cut -f1)
  "$build/cli/quenlar-cli" inspect --flash "$flash" "${codes[@]}" 6900000000000 || true
fi
