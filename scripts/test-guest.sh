#!/usr/bin/env bash
# The end-to-end test through a real Linux kernel's HID stack: the static
# command-line programs against virtual-scanner-uhid inside a qemu guest
# (tests/guest/e2e_guest.sh runs there). Builds what it needs in its own build
# folder, fetches the guest kernel once into a cache inside it, and ends with
# one result line:
#   guest: PASS 6 checks; static build 19 s, initramfs 9.8 MB, boot 3.1 s, guest run 21.4 s, load 2.3 s
#   guest: FAIL ...        (guest: SKIP ... when qemu is not installed)
#
#   scripts/test-guest.sh [RESULTS]     (default build/test-results)
#
# RESULTS/guest/ keeps the build log and the guest's console. Environment:
# QUENLAR_GUEST_BUILD (build folder, default build-guest), QUENLAR_GUEST_TIMEOUT
# (seconds the guest may run, default 240).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/test-results}/guest
build=${QUENLAR_GUEST_BUILD:-$top/build-guest}
bench=$top/tests/guest
mkdir -p "$out" "$build"
log=$out/build.log
: >"$log"

fail() {
  echo "guest: FAIL $* (see $log)"
  exit 1
}
now() { echo "${EPOCHREALTIME/,/.}"; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

if ! command -v qemu-system-x86_64 >/dev/null; then
  echo "guest: SKIP qemu-system-x86_64 is not installed (scripts/install-deps.sh)"
  exit 77
fi
for tool in cpio readelf strip cmake; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[[ -e /usr/include/linux/uhid.h ]] || fail "no linux/uhid.h: virtual-scanner-uhid cannot be built"

# The programs, static: the guest has no C library. A build folder of their
# own keeps the normal build untouched; its libraries (zlib, expat) are the
# archives, which a static link needs.
start=$(now)
static=$build/static
cmake -S "$top" -B "$static" -DCMAKE_EXE_LINKER_FLAGS=-static -DZLIB_LIBRARY_RELEASE="$(cc -print-file-name=libz.a)" \
  -DEXPAT_LIBRARY="$(cc -print-file-name=libexpat.a)" \
  -DQUENLAR_TESTS=OFF -DQUENLAR_BENCH=OFF \
  >>"$log" 2>&1 || fail "cannot configure the static build"
cmake --build "$static" -j"$(nproc)" --target quenlar-cli tessaloom-cli virtual-scanner-uhid \
  >>"$log" 2>&1 || fail "the static build failed"
build_s=$(since "$start")
Q=$static/cli/quenlar-cli

start=$(now)
QUENLAR_GUEST_CACHE=$build/kernel "$bench/fetch_kernel.sh" >>"$log" 2>&1 || fail "cannot fetch the guest kernel"
echo "test-guest: static build ${build_s} s, kernel ready in $(since "$start") s" >>"$log"

# What the guest reads: the example list, its barcodes, and what inspect
# shows for them, made here from the converted image so that the guest only
# compares (its first line names image or flash, so it is left off).
files=$build/guest-files
rm -rf "$files"
mkdir -p "$files/bench"
list=$top/examples/price-list.txt
cp "$list" "$files/bench/price-list.txt"
tail -n +2 "$list" | cut -f1 | tr -d '\r' >"$files/bench/barcodes.txt"
"$Q" convert "$list" -o "$build/image.bin" >>"$log" 2>&1 || fail "cannot convert $list"
# shellcheck disable=SC2046 # one argument per barcode
"$Q" inspect "$build/image.bin" $(cat "$files/bench/barcodes.txt") >"$build/expected-scans.full" 2>>"$log" ||
  fail "inspect of the converted image failed"
tail -n +2 "$build/expected-scans.full" >"$files/bench/expected-scans.txt"

# iconv in a static program loads its GBK converter at run time, and the
# converter needs the shared C library of the same glibc (and its loader,
# which is looked up by name beside it).
gbk=$(find /usr/lib /lib -path '*/gconv/GBK.so' 2>/dev/null | head -n 1)
[[ -n "$gbk" ]] || fail "no gconv GBK.so on this machine"
gconv=$(dirname "$gbk")
mkdir -p "$files$gconv"
cp "$gbk" "$gconv/gconv-modules" "$files$gconv/"
[[ -d "$gconv/gconv-modules.d" ]] && cp -r "$gconv/gconv-modules.d" "$files$gconv/"
libc=$(readlink -f "$(g++ -print-file-name=libc.so.6)")
loader=$(readlink -f /lib64/ld-linux-x86-64.so.2)
multiarch=$(dirname "$gconv")
cp "$libc" "$files$multiarch/libc.so.6"
cp "$loader" "$files$multiarch/ld-linux-x86-64.so.2"

programs=$build/guest-programs
rm -rf "$programs"
mkdir -p "$programs"
strip -o "$programs/quenlar-cli" "$Q"
strip -o "$programs/tessaloom-cli" "$static/cli/tessaloom-cli"
strip -o "$programs/virtual-scanner-uhid" "$static/sim/uhid/virtual-scanner-uhid"

image=$build/guest-image
QUENLAR_GUEST_CACHE=$build/kernel "$bench/build_initramfs.sh" --tree "$files" "$image" "$bench/e2e_guest.sh" \
  "$programs/quenlar-cli" "$programs/tessaloom-cli" "$programs/virtual-scanner-uhid" >>"$log" 2>&1 ||
  fail "cannot build the initramfs"
size=$(awk -v b="$(stat -c %s "$image/initramfs.cpio")" 'BEGIN { printf "%.1f", b / 1048576 }')

console=$out/console.txt
QUENLAR_GUEST_TIMEOUT=${QUENLAR_GUEST_TIMEOUT:-240} "$bench/run_guest.sh" "$image" >"$console" 2>&1
rc=$?
grep '^guest| ' "$console" | sed 's/^guest| /  /'

# shellcheck source=tests/guest/guest_verdict.sh
source "$bench/guest_verdict.sh"
guest_figures "$console" e2e
figures="static build ${build_s} s, initramfs ${size} MB, boot ${boot:-?} s, guest run ${run:-?} s, load ${load:-?} s"
if [[ $rc -eq 0 && -n "$checks" ]]; then
  echo "guest: PASS $checks checks; $figures"
  exit 0
fi
guest_failure "$console" e2e
echo "guest: FAIL $why; $figures; console in $console"
exit 1
