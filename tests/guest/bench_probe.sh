#!/bin/bash
# The whole bench for the uhid probe: kernel, initramfs, boot.
#   bench_probe.sh UHID_PROBE OUTDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe="${1:?usage: bench_probe.sh UHID_PROBE OUTDIR}"
out="${2:?usage: bench_probe.sh UHID_PROBE OUTDIR}"
"$here/fetch_kernel.sh"
"$here/build_initramfs.sh" "$out" "$here/probe_guest.sh" "$probe"
exec "$here/run_guest.sh" "$out"
