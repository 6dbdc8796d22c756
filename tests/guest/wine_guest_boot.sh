#!/bin/sh
# First step of the Windows programs' guest run, in the initramfs (busybox):
# mounts the host's root (shared read-only as "hostroot") and the suite's
# bench folder (shared writable as "bench"), gives the tree the guest's own
# proc, sys, dev, run and a tmpfs /tmp, and runs wine_e2e_guest.sh from the
# bench folder with bash, chrooted into the host's root, so that wine, udevd
# and Xvfb run as installed on the host.
# Exit code: that script's, or 125 when the shares cannot be mounted.
shares_up() {
  for tag in hostroot bench; do
    grep -qs "$tag" /sys/bus/virtio/devices/*/mount_tag || return 1
  done
}
i=0
until shares_up; do
  i=$((i + 1))
  [ $i -le 300 ] || { echo "wine-guest: the shared folders never appeared"; exit 125; }
  sleep 0.1
done

R=/host
mkdir -p $R
options=trans=virtio,version=9p2000.L,msize=512000
mount -t 9p -o "$options,ro,cache=loose" hostroot $R || { echo "wine-guest: cannot mount the host's root"; exit 125; }
# The wine prefix is copied into /tmp: about 700 MB.
mount -t tmpfs -o size=2g,mode=1777 tmpfs $R/tmp &&
  mkdir -p $R/tmp/bench &&
  mount -t 9p -o "$options" bench $R/tmp/bench &&
  mount -t proc proc $R/proc &&
  mount -t sysfs sysfs $R/sys &&
  mount -t devtmpfs devtmpfs $R/dev &&
  mkdir -p $R/dev/pts $R/dev/shm &&
  mount -t devpts devpts $R/dev/pts &&
  mount -t tmpfs -o mode=1777 tmpfs $R/dev/shm &&
  mount -t tmpfs tmpfs $R/run || { echo "wine-guest: cannot mount the guest's file systems"; exit 125; }

chroot $R /bin/bash /tmp/bench/wine_e2e_guest.sh
