#!/bin/bash
# Puts a Debian kernel and the modules that the guest needs into the cache
# folder, without installing the kernel package:
#   CACHE/vmlinuz  CACHE/modules/NAME.ko...  CACHE/modules/load-order  CACHE/kernel-release
#
#   fetch_kernel.sh [CACHE]      (default: $QUENLAR_GUEST_CACHE or ~/.cache/quenlar-guest)
#
# The package is the one that the metapackage $QUENLAR_KERNEL_META (default
# linux-image-cloud-amd64) points at, or $QUENLAR_KERNEL_PACKAGE. The modules
# are $QUENLAR_GUEST_MODULES (default: hid uhid hid-generic), in the order the
# guest loads them; load-order lists them so. `apt-get download` only fetches
# the .deb: installing it would pull in initramfs-tools and udev and write /boot.
set -euo pipefail

cache="${1:-${QUENLAR_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quenlar-guest}}"
meta="${QUENLAR_KERNEL_META:-linux-image-cloud-amd64}"
read -r -a modules <<<"${QUENLAR_GUEST_MODULES:-hid uhid hid-generic}"

have_all() {
  [[ -s "$cache/vmlinuz" ]] || return 1
  [[ "$(cat "$cache/modules/load-order" 2>/dev/null)" == "${modules[*]}" ]] || return 1
  for m in "${modules[@]}"; do [[ -s "$cache/modules/$m.ko" ]] || return 1; done
}

if have_all; then
  echo "fetch_kernel: cached in $cache ($(cat "$cache/kernel-release" 2>/dev/null || echo '?'))"
  exit 0
fi

package="${QUENLAR_KERNEL_PACKAGE:-}"
if [[ -z "$package" ]]; then
  package="$(apt-cache depends "$meta" 2>/dev/null |
             awk '/Depends: linux-image-[0-9]/ { print $2; exit }')"
fi
if [[ -z "$package" ]]; then
  echo "fetch_kernel: no kernel package behind $meta known to apt (run apt-get update first)" >&2
  exit 1
fi

mkdir -p "$cache/modules"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# As root, apt would hand the download to its _apt user, who cannot write here.
sandbox=()
[[ "$(id -u)" == 0 ]] && sandbox=(-o APT::Sandbox::User=root)
(cd "$work" && apt-get download -q "${sandbox[@]}" "$package" >/dev/null)
deb="$(ls "$work"/*.deb)"
dpkg-deb -x "$deb" "$work/root"

vmlinuz="$(ls "$work"/root/boot/vmlinuz-* | head -n 1)"
release="${vmlinuz##*/vmlinuz-}"
cp "$vmlinuz" "$cache/vmlinuz"

# Modules may come compressed; the guest's busybox insmod wants plain ones.
for m in "${modules[@]}"; do
  found="$(find "$work/root/lib/modules/$release" \( -name "$m.ko" -o -name "$m.ko.xz" -o -name "$m.ko.zst" -o -name "$m.ko.gz" \) | head -n 1)"
  if [[ -z "$found" ]]; then
    echo "fetch_kernel: $m.ko not in $package" >&2
    exit 1
  fi
  case "$found" in
    *.xz) xz -dc "$found" >"$cache/modules/$m.ko" ;;
    *.zst) zstd -qdc "$found" >"$cache/modules/$m.ko" ;;
    *.gz) gzip -dc "$found" >"$cache/modules/$m.ko" ;;
    *) cp "$found" "$cache/modules/$m.ko" ;;
  esac
done
echo "${modules[*]}" >"$cache/modules/load-order"
echo "$release" >"$cache/kernel-release"
echo "fetch_kernel: $package ($release) into $cache"
