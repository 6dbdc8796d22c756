#!/usr/bin/env bash
# The main job, end to end: build, load the example price list into the
# scanner (the virtual one unless --device PATH names a real one), then scan
# a few of its barcodes out of the flash the load wrote.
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
[[ $# -gt 0 ]] && device=("$@")
echo "== loading $list"
"$build/cli/quenlar-cli" load "$list" "${device[@]}"
if [[ -f "$flash" ]]; then
  echo "== scanning barcodes from the scanner's flash"
  # The first three barcodes of the list, and one that is not there.
  mapfile -t codes < <(tail -n +2 "$list" | head -n 3 | cut -f1)
  "$build/cli/quenlar-cli" inspect --flash "$flash" "${codes[@]}" 6900000000000 || true
fi
