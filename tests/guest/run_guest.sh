#!/bin/bash
# Boots the guest that build_initramfs.sh made under qemu (software
# emulation; KVM is not usable here) and prints one result line:
#   guest: PASS rc=0 boot 3.1 s, run 5.4 s
# Lines that the guest script prints are shown before it, prefixed "guest| ".
#
#   run_guest.sh OUTDIR [QEMU ARGUMENT...]   ($QUENLAR_GUEST_TIMEOUT seconds at most, default 120)
# $QUENLAR_GUEST_MEMORY (MB, default 512) and $QUENLAR_GUEST_CPUS (default 1)
# size the machine; the QEMU ARGUMENTS come last (shared folders, say).
# Exit code: the guest script's, or 124 when the guest never finished.
set -uo pipefail

out="${1:?usage: run_guest.sh OUTDIR [QEMU ARGUMENT...]}"
shift
limit="${QUENLAR_GUEST_TIMEOUT:-120}"
for f in vmlinuz initramfs.cpio; do
  [[ -e "$out/$f" ]] || { echo "guest: FAIL $out/$f missing"; exit 2; }
done
command -v qemu-system-x86_64 >/dev/null || { echo "guest: FAIL qemu-system-x86_64 missing"; exit 2; }

now() { echo "${EPOCHREALTIME/,/.}"; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

start="$(now)"
up="" rc="" guest_uptime=""
# The pc machine, not microvm (which hangs in most runs here).
while IFS= read -r line; do
  line="${line%$'\r'}"
  case "$line" in
    *QUENLAR_GUEST_UP*) up="$(now)" ;;  # may follow the console's escape codes
    *QUENLAR_GUEST_DONE*)
      rc="${line#*rc=}"; rc="${rc%% *}"
      guest_uptime="${line##*uptime=}" ;;
    QEMU_EXIT*) qemu_exit="${line#QEMU_EXIT }" ;;
    *) [[ -n "$up" && -z "$rc" && -n "$line" ]] && echo "guest| $line" ;;
  esac
done < <(timeout --kill-after=5 "$limit" qemu-system-x86_64 \
           -machine pc -m "${QUENLAR_GUEST_MEMORY:-512}" -smp "${QUENLAR_GUEST_CPUS:-1}" \
           -nographic -no-reboot -net none \
           -kernel "$out/vmlinuz" -initrd "$out/initramfs.cpio" \
           -append "console=ttyS0 quiet panic=-1" "$@" </dev/null 2>&1
         echo "QEMU_EXIT $?")
end="$(now)"

total="$(since "$start" "$end")"
if [[ -z "$up" ]]; then
  echo "guest: FAIL the guest never reached its init (qemu exit ${qemu_exit:-?}, ${total} s)"
  exit 124
fi
boot="$(since "$start" "$up")"
if [[ -z "$rc" ]]; then
  echo "guest: FAIL no end from the guest within ${limit} s (qemu exit ${qemu_exit:-?}; boot ${boot} s, run ${total} s)"
  exit 124
fi
verdict=PASS
[[ "$rc" == 0 ]] || verdict=FAIL
echo "guest: $verdict rc=$rc boot ${boot} s, run ${total} s (guest uptime ${guest_uptime} s)"
exit "$rc"
