#!/bin/bash
# Builds the guest's initramfs: static busybox, the modules from the kernel
# cache (loaded in the order of its load-order list), and the bench's own
# files under /bench.
#
#   build_initramfs.sh [--tree DIR]... OUTDIR GUEST_SCRIPT [PROGRAM...]
#
# GUEST_SCRIPT (the first of the programs) is what the guest runs once the
# modules are loaded; the other PROGRAMS are copied beside it and must be
# static. Each --tree DIR is copied into the root as it stands (data files,
# libraries that a static program loads at run time). The result is
# OUTDIR/initramfs.cpio; OUTDIR/vmlinuz links to the cached kernel so that
# run_guest.sh needs only OUTDIR.
set -euo pipefail

trees=()
while [[ "${1:-}" == --tree ]]; do
  [[ -d "${2:-}" ]] || { echo "build_initramfs: --tree needs a folder" >&2; exit 2; }
  trees+=("$2")
  shift 2
done
if [[ $# -lt 2 ]]; then
  echo "usage: $0 [--tree DIR]... OUTDIR GUEST_SCRIPT [PROGRAM...]" >&2
  exit 2
fi
out="$1"
shift
cache="${QUENLAR_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quenlar-guest}"
busybox="${QUENLAR_BUSYBOX:-/bin/busybox}"

is_dynamic() { readelf -l "$1" 2>/dev/null | grep 'program interpreter' >/dev/null; }

[[ -s "$cache/vmlinuz" && -s "$cache/modules/load-order" ]] ||
  { echo "build_initramfs: no kernel in $cache: run fetch_kernel.sh" >&2; exit 1; }
modules="$(cat "$cache/modules/load-order")"
[[ -x "$busybox" ]] || { echo "build_initramfs: $busybox missing (apt-get install busybox-static)" >&2; exit 1; }
if is_dynamic "$busybox"; then
  echo "build_initramfs: $busybox is not static (install busybox-static)" >&2
  exit 1
fi
for program in "$@"; do
  [[ -f "$program" ]] || { echo "build_initramfs: $program not found" >&2; exit 1; }
  if [[ "$program" != "$1" ]] && is_dynamic "$program"; then
    echo "build_initramfs: $program is not static" >&2
    exit 1
  fi
done

mkdir -p "$out"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp,bench,lib/modules}
cp "$busybox" "$root/bin/busybox"
for m in $modules; do cp "$cache/modules/$m.ko" "$root/lib/modules/"; done
for program in "$@"; do cp "$program" "$root/bench/"; done
chmod +x "$root"/bench/*
for tree in "${trees[@]}"; do cp -a "$tree/." "$root/"; done
script="$(basename "$1")"

# The markers are what run_guest.sh looks for; keep the console quiet
# otherwise, since the emulated serial port is slow.
cat >"$root/init" <<INIT
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo "QUENLAR_GUEST_UP \$(cut -d' ' -f1 /proc/uptime)"
rc=0
for m in $modules; do
  insmod /lib/modules/\$m.ko || { echo "guest: insmod \$m failed"; rc=125; }
done
if [ \$rc -eq 0 ]; then
  cd /bench
  sh "/bench/$script"
  rc=\$?
fi
echo "QUENLAR_GUEST_DONE rc=\$rc uptime=\$(cut -d' ' -f1 /proc/uptime)"
poweroff -f
INIT
chmod +x "$root/init"

(cd "$root" && find . | sort | cpio -o -H newc --quiet) >"$out/initramfs.cpio"
ln -sf "$cache/vmlinuz" "$out/vmlinuz"
echo "build_initramfs: $out/initramfs.cpio ($(du -k "$out/initramfs.cpio" | cut -f1) KB, runs $script)"
