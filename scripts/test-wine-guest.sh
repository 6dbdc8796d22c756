#!/usr/bin/env bash
# The Windows programs through a real HID stack: quenlar-cli.exe,
# tessaloom-cli.exe and Quenlar.exe under wine, inside a qemu guest whose
# kernel carries virtual-scanner-uhid (tests/guest/wine_e2e_guest.sh runs
# there, chrooted into this machine's root, shared read-only). Builds what it
# needs, fetches the guest kernel once into a cache, makes the wine prefix
# here, and ends with one result line:
#   wine-guest: PASS 11 checks; builds 25 s, prefix 7.1 s, boot 9.0 s, guest run 160.2 s, load 20.3 s, ...
#   wine-guest: FAIL ...      (wine-guest: SKIP ... when a tool it needs is not installed)
#
#   scripts/test-wine-guest.sh [RESULTS]     (default build/test-results)
#
# RESULTS/wine-guest/ keeps the build log, the guest's console and every
# check's logs. Environment: QUENLAR_WINE_GUEST_BUILD (build folder, default
# build-wine-guest), WINDOWS_BUILD_DIR (the cross build, shared with
# scripts/test-windows.sh, default build-win), QUENLAR_WINE_GUEST_TIMEOUT
# (seconds the guest may run, default 900), QUENLAR_JOBS (parallel build
# jobs, default all cores).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build/test-results}/wine-guest" && cd "${1:-$top/build/test-results}/wine-guest" && pwd)
build=${QUENLAR_WINE_GUEST_BUILD:-$top/build-wine-guest}
cross=${WINDOWS_BUILD_DIR:-$top/build-win}
guest=$top/tests/guest
jobs=${QUENLAR_JOBS:-$(nproc)}
mkdir -p "$build"
build=$(cd "$build" && pwd)
log=$out/build.log
: >"$log"

fail() {
  echo "wine-guest: FAIL $* (see $log)"
  exit 1
}
now() { echo "${EPOCHREALTIME/,/.}"; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

missing=()
for tool in qemu-system-x86_64 x86_64-w64-mingw32-g++-posix wine wineserver Xvfb xdotool localedef cpio cmake; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -x /lib/systemd/systemd-udevd ]] || missing+=(systemd-udevd)
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "wine-guest: SKIP not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
  exit 77
fi
[[ -e /usr/include/linux/uhid.h ]] || fail "no linux/uhid.h: virtual-scanner-uhid cannot be built"

# The Windows programs, and the uhid scanner with a native quenlar-cli for
# the host's and the guest's checks of the flash.
start=$(now)
{ cmake -S "$top" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" &&
  cmake --build "$cross" -j"$jobs" --target quenlar-cli tessaloom-cli Quenlar inspector; } >>"$log" 2>&1 ||
  fail "the cross build failed"
native=$build/native
{ cmake -S "$top" -B "$native" -DQUENLAR_TESTS=OFF -DQUENLAR_BENCH=OFF &&
  cmake --build "$native" -j"$jobs" --target quenlar-cli virtual-scanner-uhid; } >>"$log" 2>&1 ||
  fail "the native build failed"
build_s=$(since "$start")
Q=$native/cli/quenlar-cli

# Debian's full kernel: its cloud kernel has no 9p to share the root with.
start=$(now)
kernel=$build/kernel
QUENLAR_GUEST_CACHE=$kernel QUENLAR_KERNEL_META=linux-image-amd64 \
  QUENLAR_GUEST_MODULES="virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p hid uhid hid-generic" \
  "$guest/fetch_kernel.sh" >>"$log" 2>&1 || fail "cannot fetch the guest kernel"
echo "test-wine-guest: builds ${build_s} s, kernel ready in $(since "$start") s" >>"$log"

# The bench folder, shared with the guest: the programs, the list, its
# barcodes and what inspect shows for them (made here from the converted
# image, less the first line, which names image or flash), the prefix, and
# out/ for the guest's logs.
bench=$build/bench
rm -rf "$bench"
mkdir -p "$bench/out"
for exe in "$cross/cli/quenlar-cli.exe" "$cross/cli/tessaloom-cli.exe" "$cross/loader/ui/win32/Quenlar.exe" \
           "$cross/tests/win32/gui/inspector.exe"; do
  [[ -f "$exe" ]] || fail "$exe was not built"
  cp "$exe" "$bench/"
done
cp "$Q" "$native/sim/uhid/virtual-scanner-uhid" "$guest/wine_e2e_guest.sh" "$bench/"
list=$top/examples/price-list.txt
cp "$list" "$bench/price-list.txt"
# Where the guest finds the bench in the host's root, shared read-only.
echo "$bench" >"$bench/host-bench"
tail -n +2 "$list" | cut -f1 | tr -d '\r' >"$bench/barcodes.txt"
"$Q" convert "$list" -o "$build/image.bin" >>"$log" 2>&1 || fail "cannot convert $list"
# shellcheck disable=SC2046 # one argument per barcode
"$Q" inspect "$build/image.bin" $(cat "$bench/barcodes.txt") >"$build/expected-scans.full" 2>>"$log" ||
  fail "inspect of the converted image failed"
tail -n +2 "$build/expected-scans.full" >"$bench/expected-scans.txt"
# The loader dialog's controls that the dialog check drives, by their names
# in the loader's resource header.
cat "$top"/loader/resource.h 2>/dev/null |
  awk '$1 == "#define" && $2 ~ /^IDC_(FILE_EDIT|LOAD_BUTTON|LOG_EDIT|PROGRESS_LABEL)$/ { print $2 "=" $3 }' |
  sort -u >"$bench/dialog-ids.sh"
[[ $(wc -l <"$bench/dialog-ids.sh") -eq 4 ]] || fail "the loader dialog's control IDs are not in loader/resource.h"

# The prefix, made here in a few seconds (inside the guest it takes most of a
# minute), as the Windows suite makes its own, plus winebus's hidraw back
# end: with SDL on and no SDL library winebus never starts its udev bus, and
# the input devices' events crash its udev thread.
start=$(now)
wine_root=$bench/wine
"$top/tests/wine/prefix.sh" --fresh "$wine_root" >>"$log" 2>&1 || fail "cannot make the wine prefix"
(
  # shellcheck source=tests/wine/env.sh
  source "$top/tests/wine/env.sh"
  wine_test_setup "$wine_root"
  wine_test_locale
  unset DISPLAY
  for value in "Enable SDL" DisableInput; do
    data=0
    [[ $value == DisableInput ]] && data=1
    wine_env wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v "$value" /t REG_DWORD /d "$data" /f \
      </dev/null || exit 1
  done
  wine_env wineserver -w
) >>"$log" 2>&1 || fail "cannot set winebus's values in the prefix"
prefix_s=$(since "$start")

image=$build/guest-image
QUENLAR_GUEST_CACHE=$kernel "$guest/build_initramfs.sh" "$image" "$guest/wine_guest_boot.sh" >>"$log" 2>&1 ||
  fail "cannot build the initramfs"

console=$out/console.txt
QUENLAR_GUEST_TIMEOUT=${QUENLAR_WINE_GUEST_TIMEOUT:-900} QUENLAR_GUEST_MEMORY=3072 QUENLAR_GUEST_CPUS=4 \
  "$guest/run_guest.sh" "$image" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$bench,mount_tag=bench,security_model=none" >"$console" 2>&1
rc=$?
cp -r "$bench/out/." "$out/" 2>/dev/null
for bmp in "$out"/*.bmp; do
  [[ -e "$bmp" ]] || continue
  if command -v convert >/dev/null && convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null; then rm -f "$bmp"; fi
done
grep '^guest| ' "$console" | sed 's/^guest| /  /'

# shellcheck source=tests/guest/guest_verdict.sh
source "$guest/guest_verdict.sh"
guest_figures "$console" wine-e2e
dialog=$(sed -n 's/^guest| check dialog: ok .* loaded the list in \([0-9.]*\) s.*/\1/p' "$console")
figures="builds ${build_s} s, prefix ${prefix_s} s, boot ${boot:-?} s, guest run ${run:-?} s, load ${load:-?} s, dialog load ${dialog:-?} s"
if [[ $rc -eq 0 && -n "$checks" ]]; then
  echo "wine-guest: PASS $checks checks; $figures"
  exit 0
fi
guest_failure "$console" wine-e2e
echo "wine-guest: FAIL $why; $figures; logs in $out"
exit 1
