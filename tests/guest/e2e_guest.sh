#!/bin/sh
# Guest script of the end-to-end test: the static command-line programs
# against virtual-scanner-uhid, through the guest kernel's own hidraw nodes.
# Prints one line per check ("check NAME: ok ..." or "check NAME: FAIL ..."),
# then "e2e: PASS N checks" or "e2e: FAIL K of N checks"; the exit code
# follows. On a failure a few lines of what the programs said come after it.
#
# /bench holds the programs, price-list.txt, barcodes.txt (the list's
# barcodes, one a line) and expected-scans.txt (what `quenlar-cli inspect`
# shows for them after its first line, made on the host from the image).
B=/bench
W=/tmp/e2e
mkdir -p "$W"
# The loader's texts are GBK; the static programs load the converter from here.
export GCONV_PATH=/usr/lib/x86_64-linux-gnu/gconv
checks=0
failures=0

uptime_s() { cut -d' ' -f1 /proc/uptime; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# report NAME ok|FAIL DETAIL [FILE...]: one line; on a failure the files' first lines
report() {
  name=$1 verdict=$2 detail=$3
  shift 3
  checks=$((checks + 1))
  echo "check $name: $verdict $detail"
  [ "$verdict" = ok ] && return 0
  failures=$((failures + 1))
  for f in "$@"; do grep -v '^\[progress\]' "$f" | head -n 8 | sed "s|^|  $(basename "$f"): |"; done
}

# scanner_up OPTIONS PRODUCT: starts the front end and waits until the kernel
# has a node for it under PRODUCT (four hex digits).
scanner_up() {
  "$B/virtual-scanner-uhid" "$1" >"$W/scanner.log" 2>&1 &
  scanner=$!
  i=0
  while [ $i -lt 200 ]; do
    for u in /sys/class/hidraw/hidraw*/device/uevent; do
      grep -qs "HID_ID=0003:00000581:0000$2" "$u" || continue
      node=${u#/sys/class/hidraw/}
      [ -c "/dev/${node%%/*}" ] && return 0
    done
    sleep 0.05
    i=$((i + 1))
  done
  return 1
}

# Stops the front end: it saves its flash and prints its summary lines.
scanner_down() {
  kill -TERM "$scanner"
  wait "$scanner"
}

has_line() { grep -qxF -- "$1" "$2"; }
clean_scanner() { has_line "[virtual] protocol-errors=0" "$W/scanner.log"; }

# clock_within GIVEN-LINE-FILE START: the scanner was given a time from START
# to 30 s after it, with the right day of the week.
clock_within() {
  given=$(sed -n 's/^\[virtual\] clock=\([0-9T:-]*\) weekday=\([0-6]\)$/\1 \2/p' "$1")
  [ -n "$given" ] || return 1
  # shellcheck disable=SC2086 # the time and the day of the week
  set -- $given "$2"
  at=$(date -u -D '%Y-%m-%dT%H:%M:%S' -d "$1" +%s) || return 1
  from=$(date -u -D '%Y-%m-%dT%H:%M:%S' -d "$3" +%s) || return 1
  weekday=$(date -u -D '%Y-%m-%dT%H:%M:%S' -d "$1" +%w)
  [ "$weekday" = "$2" ] && [ $((at - from)) -ge 0 ] && [ $((at - from)) -le 30 ]
}

# (a) A full load from normal mode: the scanner leaves the bus and comes back
# in loading mode, and every barcode of the list then scans to its text.
if scanner_up "normal,flash=$W/flash.bin" 020C; then
  t0=$(uptime_s)
  "$B/quenlar-cli" load "$B/price-list.txt" >"$W/load.out" 2>&1
  rc=$?
  t1=$(uptime_s)
  scanner_down
  if [ $rc -eq 0 ] && has_line "[status] done" "$W/load.out" &&
     has_line "[uhid] on the bus as 0x0110" "$W/scanner.log" && clean_scanner; then
    report load ok "in $(seconds_between "$t0" "$t1") s, through loading mode 0x0110"
  else
    report load FAIL "exit $rc" "$W/load.out" "$W/scanner.log"
  fi
else
  report load FAIL "the scanner's node never appeared" "$W/scanner.log"
fi

# shellcheck disable=SC2046 # one argument per barcode
"$B/quenlar-cli" inspect --flash "$W/flash.bin" $(cat "$B/barcodes.txt") >"$W/scan.out" 2>&1
rc=$?
tail -n +2 "$W/scan.out" >"$W/scan.rest"
if [ $rc -eq 0 ] && cmp -s "$W/scan.rest" "$B/expected-scans.txt"; then
  report scans ok "$(wc -l <"$B/barcodes.txt") barcodes scan to their texts"
else
  diff "$B/expected-scans.txt" "$W/scan.rest" >"$W/scan.diff"
  report scans FAIL "exit $rc" "$W/scan.diff"
fi

# (b) The erase job on the scanner left in loading mode: the database is gone.
if scanner_up "loading,flash=$W/flash.bin" 0110; then
  "$B/quenlar-cli" erase >"$W/erase.out" 2>&1
  rc=$?
  scanner_down
  "$B/quenlar-cli" inspect --flash "$W/flash.bin" >"$W/erased.out" 2>&1
  erased=$?
  if [ $rc -eq 0 ] && has_line "[status] done" "$W/erase.out" && clean_scanner && [ $erased -eq 1 ] &&
     grep -q '^flash: no sound database' "$W/erased.out"; then
    report erase ok "database gone"
  else
    report erase FAIL "exit $rc, inspect exit $erased" "$W/erase.out" "$W/erased.out" "$W/scanner.log"
  fi
else
  report erase FAIL "the scanner's node never appeared" "$W/scanner.log"
fi

# (c) The clock in both forms: binary in normal mode, text in direct mode.
# The guest's own clock is set first: the clock tool sends the machine's time.
for form in "normal 020C 2024-03-05T14:07:09" "direct 0115 2031-12-31T23:59:58"; do
  # shellcheck disable=SC2086 # identity, product, time
  set -- $form
  date -s "$(echo "$3" | tr T ' ')" >/dev/null
  if scanner_up "$1" "$2"; then
    "$B/tessaloom-cli" >"$W/clock.out" 2>&1
    rc=$?
    scanner_down
    # The one line the tool prints is the time the scanner got.
    set_to=$(sed -n 's/^\[virtual\] clock=\([0-9T:-]*\) .*/[clock] \1/p' "$W/scanner.log")
    if [ $rc -eq 0 ] && [ "$(cat "$W/clock.out")" = "$set_to" ] && clean_scanner &&
       clock_within "$W/scanner.log" "$3"; then
      report "clock-$1" ok "$(grep '^\[virtual\] clock=' "$W/scanner.log" | cut -d' ' -f2-)"
    else
      report "clock-$1" FAIL "exit $rc" "$W/clock.out" "$W/scanner.log"
    fi
  else
    report "clock-$1" FAIL "the scanner's node never appeared" "$W/scanner.log"
  fi
done

# (d) A scanner that never answers: the read times out.
printf '[message] 烧录超时!\n[message] Check failed!\n[error] timeout\n' >"$W/timeout.expected"
if scanner_up "normal,mute-after=0" 020C; then
  t0=$(uptime_s)
  "$B/tessaloom-cli" >"$W/timeout.out" 2>&1
  rc=$?
  t1=$(uptime_s)
  scanner_down
  if [ $rc -eq 1 ] && cmp -s "$W/timeout.out" "$W/timeout.expected" && clean_scanner; then
    report timeout ok "after $(seconds_between "$t0" "$t1") s"
  else
    report timeout FAIL "exit $rc" "$W/timeout.out" "$W/scanner.log"
  fi
else
  report timeout FAIL "the scanner's node never appeared" "$W/scanner.log"
fi

# (e) Three scanners in normal mode on USB ports 1 to 3: a load that picks
# none refuses and names their ports; --all loads all three at once, each
# job following its scanner by port through the switch into loading mode.
pids=""
for n in 1 2 3; do
  "$B/virtual-scanner-uhid" --port=$n "normal,flash=$W/flash$n.bin" >"$W/scanner$n.log" 2>&1 &
  pids="$pids $!"
done
i=0
while [ "$(grep -ls 'HID_ID=0003:00000581:0000020C' /sys/class/hidraw/hidraw*/device/uevent | wc -l)" -lt 3 ] &&
      [ $i -lt 200 ]; do
  sleep 0.05
  i=$((i + 1))
done
"$B/quenlar-cli" load "$B/price-list.txt" >"$W/refused.out" 2>&1
refused=$?
t0=$(uptime_s)
"$B/quenlar-cli" load "$B/price-list.txt" --all >"$W/all.out" 2>&1
rc=$?
t1=$(uptime_s)
# shellcheck disable=SC2086 # one process id each
kill -TERM $pids
wait
loaded=0
for n in 1 2 3; do
  "$B/quenlar-cli" inspect --flash "$W/flash$n.bin" 6950740943218 >"$W/inspect$n.out" 2>&1 &&
    has_line "[uhid] on the bus as 0x0110" "$W/scanner$n.log" &&
    has_line "[virtual] protocol-errors=0" "$W/scanner$n.log" && loaded=$((loaded + 1))
done
if [ $refused -eq 2 ] && [ "$(grep -c '^  usb-0000:00:14.0-[123] normal$' "$W/refused.out")" -eq 3 ] &&
   [ $rc -eq 0 ] && has_line "[all] 3 done, 0 failed" "$W/all.out" && [ $loaded -eq 3 ]; then
  report all ok "three scanners in $(seconds_between "$t0" "$t1") s"
else
  report all FAIL "refused exit $refused, --all exit $rc, $loaded of 3 loaded" "$W/refused.out" "$W/all.out" \
    "$W/scanner1.log"
fi

# (f) A watch while three scanners are plugged in one after another, each
# once its predecessor is done: each is loaded once, though it leaves the bus
# and comes back in loading mode, and stays plugged in.
"$B/quenlar-cli" load "$B/price-list.txt" --watch --count 3 >"$W/watch.out" 2>&1 &
watcher=$!
pids=""
for n in 4 5 6; do
  "$B/virtual-scanner-uhid" --port=$n "normal,flash=$W/watch$n.bin" >"$W/watch$n.log" 2>&1 &
  pids="$pids $!"
  i=0
  while ! has_line "[usb-0000:00:14.0-$n] [status] done" "$W/watch.out" && [ $i -lt 300 ]; do
    sleep 0.05
    i=$((i + 1))
  done
done
i=0
while kill -0 $watcher 2>/dev/null && [ $i -lt 100 ]; do
  sleep 0.05
  i=$((i + 1))
done
kill -TERM $watcher 2>/dev/null
wait $watcher
rc=$?
# shellcheck disable=SC2086 # one process id each
kill -TERM $pids
wait
loaded=0
for n in 4 5 6; do
  "$B/quenlar-cli" inspect --flash "$W/watch$n.bin" 6950740943218 >/dev/null 2>&1 &&
    [ "$(grep -c "^\[usb-0000:00:14.0-$n\] \[log\] 开始加载!$" "$W/watch.out")" -eq 1 ] && loaded=$((loaded + 1))
done
if [ $rc -eq 0 ] && has_line "[all] 3 done, 0 failed" "$W/watch.out" && [ $loaded -eq 3 ]; then
  report watch ok "three scanners, each loaded once"
else
  report watch FAIL "exit $rc, $loaded of 3 loaded once" "$W/watch.out" "$W/watch4.log"
fi

# (g) --trace on the real kernel's device: the reports the loader traced are
# those the device saw, both ways, in the same format.
if scanner_up "loading,trace" 0110; then
  "$B/quenlar-cli" erase --trace >"$W/traced.out" 2>&1
  rc=$?
  scanner_down
  grep -E '^\[(out|in)\] ' "$W/traced.out" >"$W/traced.loader"
  grep -E '^\[(out|in)\] ' "$W/scanner.log" >"$W/traced.device"
  if [ $rc -eq 0 ] && [ -s "$W/traced.loader" ] && cmp -s "$W/traced.loader" "$W/traced.device"; then
    report trace ok "$(wc -l <"$W/traced.loader") reports"
  else
    diff "$W/traced.device" "$W/traced.loader" >"$W/traced.diff"
    report trace FAIL "exit $rc" "$W/traced.diff"
  fi
else
  report trace FAIL "the scanner's node never appeared" "$W/scanner.log"
fi

# (h) The bench of --all through the kernel: 1, 3 and 8 scanners, each answer
# 1 ms late, loaded at once; then the same on the in-process virtual bus.
# Figures only: a check fails when a load does, never on a time.
bench_all() {  # COUNT OPTIONS...: the seconds that --all took, or "failed"
  count=$1
  shift
  t0=$(uptime_s)
  "$B/quenlar-cli" load "$B/price-list.txt" --all "$@" >"$W/bench.out" 2>&1 &&
    has_line "[all] $count done, 0 failed" "$W/bench.out" || { echo failed; return; }
  seconds_between "$t0" "$(uptime_s)"
}
figures="" sim="" bad=""
for count in 1 3 8; do
  pids=""
  n=0
  while [ $n -lt $count ]; do
    n=$((n + 1))
    "$B/virtual-scanner-uhid" --port=$((10 + n)) "loading,latency=1" >"$W/bench$n.log" 2>&1 &
    pids="$pids $!"
  done
  i=0
  while [ "$(grep -ls 'HID_ID=0003:00000581:00000110' /sys/class/hidraw/hidraw*/device/uevent | wc -l)" -lt $count ] &&
        [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  took=$(bench_all $count)
  # shellcheck disable=SC2086 # one process id each
  kill -TERM $pids
  wait
  [ "$took" = failed ] && bad="$bad $count"
  [ $count -eq 1 ] && one=$took
  figures="$figures, $count: $took s"
  [ "$took" != failed ] && [ "$one" != failed ] &&
    figures="$figures ($(awk -v a="$took" -v o="$one" 'BEGIN { printf "%.2f", a / o }')x)"
  took=$(bench_all $count --virtual=loading,realtime,latency=1,count=$count)
  [ "$took" = failed ] && bad="$bad virtual-$count"
  [ $count -eq 1 ] && sim_one=$took
  sim="$sim, $count: $took s"
  [ "$took" != failed ] && [ "$sim_one" != failed ] &&
    sim="$sim ($(awk -v a="$took" -v o="$sim_one" 'BEGIN { printf "%.2f", a / o }')x)"
done
if [ -z "$bad" ]; then
  report bench ok "--all at 1 ms latency, kernel${figures#,}; virtual bus${sim#,}"
else
  report bench FAIL "--all failed for$bad" "$W/bench.out"
fi

if [ $failures -eq 0 ]; then
  echo "e2e: PASS $checks checks"
  exit 0
fi
echo "e2e: FAIL $failures of $checks checks"
exit 1
