#!/bin/bash
# The Windows programs through wine's HID stack, in the guest: chrooted into
# the host's root by wine_guest_boot.sh, with the guest kernel's uhid and
# hidraw under wine's winebus (its hidraw back end, fed by systemd-udevd).
# quenlar-cli.exe, tessaloom-cli.exe and Quenlar.exe find and drive
# virtual-scanner-uhid through SetupAPI and hid.dll as on Windows.
# Prints one line per check ("check NAME: ok ... [S s]" or "check NAME: FAIL ..."),
# then "wine-e2e: PASS N checks" or "wine-e2e: FAIL K of N checks"; the exit
# code follows. On a failure a few lines of what the programs said come
# after it; every log stays in out/ of the bench folder.
#
# The bench folder (/tmp/bench) holds the programs, price-list.txt,
# barcodes.txt, expected-scans.txt (what `quenlar-cli inspect` shows for the
# list's barcodes after its first line, made on the host), the wine prefix
# made on the host (wine/prefix, wine/locale) and out/ for the logs.
set -u
B=/tmp/bench
O=$B/out
W=/tmp/work
# The Windows programs run from the guest's memory: wine cannot start a
# program that lies on the writable share, mounted without a cache (the
# program dies while it loads).
P=/tmp/programs
mkdir -p "$O" "$W" "$P" /tmp/home
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home TZ=UTC
export WINEPREFIX=/tmp/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
# Every wine call runs under the Chinese locale the prefix was made in.
wine_env() { env LOCPATH="$B/wine/locale" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$@"; }
# What the Windows programs see of the bench folder.
WB=Z:/tmp/bench

checks=0
failures=0
now() { echo "$EPOCHREALTIME"; }
seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# report NAME ok|FAIL DETAIL [FILE...]: one line, with the time the check
# took since the one before (its scanner's start and wine's search
# included); on a failure the files' first lines
report() {
  local name=$1 verdict=$2 detail=$3 f
  shift 3
  checks=$((checks + 1))
  echo "check $name: $verdict $detail [$(seconds_since "$check_t0") s]"
  check_t0=$(now)
  [[ $verdict == ok ]] && return 0
  failures=$((failures + 1))
  for f in "$@"; do
    [[ -e $f ]] || { echo "  $(basename "$f"): (missing)"; continue; }
    grep -av '^\[progress\]' "$f" | head -n 12 | sed "s|^|  $(basename "$f"): |"
  done
}
# keep NAME FILE...: the check's files into out/ under its name
keep() {
  local name=$1 f
  shift
  for f in "$@"; do [[ -e $f ]] && cp "$f" "$O/$name.$(basename "$f")"; done
}
# fatal WHY: the run cannot go on; every check so far stands
fatal() {
  echo "wine-e2e: FAIL $1"
  exit 1
}

# A Windows program under wine, its CR LF lines as LF, bounded in time:
#   win SECONDS PROGRAM.exe ARGS... (exit code: the program's, 124 on the bound)
win() {
  local limit=$1 exe=$2
  shift 2
  wine_env timeout -k 5 "$limit" wine "$P/$exe" "$@" </dev/null 2>"$W/wine.err" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# --- The stack: udevd passes the kernel's events on to winebus; without it
# winebus sees no device come or go.
/lib/systemd/systemd-udevd --daemon >"$O/udevd.log" 2>&1 || fatal "systemd-udevd did not start"

# A display for the dialog run and wine's desktop, there from the session's start.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$W/display" </dev/null >"$O/xvfb.log" 2>&1 &
for _ in $(seq 200); do
  [[ -s $W/display ]] && break
  sleep 0.05
done
[[ -s $W/display ]] || fatal "Xvfb did not start"
DISPLAY=":$(tr -dc 0-9 <"$W/display")"
export DISPLAY

# The prefix made on the host (it has winebus's hidraw back end on, SDL and
# the input devices off); made here it would take most of a minute. Its
# 700 MB of DLLs are linked from the host's read-only root, cached as wine's
# own libraries are, rather than copied; its folders, drive links and
# registry files are real, as wine writes there.
t0=$(now)
host_prefix=$(cat "$B/host-bench" 2>/dev/null)/wine/prefix
if [[ -f $host_prefix/system.reg ]]; then
  cp -rs "$host_prefix" "$WINEPREFIX" &&
    rm -rf "$WINEPREFIX/dosdevices" && cp -a "$host_prefix/dosdevices" "$WINEPREFIX/" &&
    for reg in "$host_prefix"/*.reg; do cp --remove-destination "$reg" "$WINEPREFIX/"; done ||
    fatal "cannot link the wine prefix"
  prefix_how=linked
else
  cp -r "$B/wine/prefix" "$WINEPREFIX" || fatal "cannot copy the wine prefix"
  prefix_how=copied
fi
cp "$B"/*.exe "$P/" || fatal "cannot copy the Windows programs"
copy_s=$(seconds_since "$t0")

# The session is started by an ordinary program: an explicit wineboot beside
# the boot that any first program does would start two device services, and
# devices arriving later would be lost. The server stays up for the run.
t0=$(now)
wine_env wineserver -p || fatal "wineserver did not start"
wine_env timeout -k 5 180 wine cmd /c exit </dev/null >"$O/session.log" 2>&1 || fatal "wine's session did not start"
session_s=$(seconds_since "$t0")
echo "stack: prefix $prefix_how in $copy_s s, wine session up in $session_s s"
check_t0=$(now)

# --- The scanner.
# Every answer goes out 20 ms after its report: wine 8.0's hidclass can lose
# a report that arrives between its check of the queue and the queuing of the
# read (the read then times out although the answer went out at once). 10 ms
# was enough on a quiet machine, not on a busy one. Our programs keep
# reading only after writing, as Windows keeps the answer.
LATENCY=latency=20

# scanner_up ORDER OPTIONS PRODUCT: starts the uhid scanner with its
# collections in ORDER and waits until the kernel has a node for it under
# PRODUCT (four hex digits) and wine lists it (devices.out holds the list).
scanner_up() {
  local order=$1 options=$2 product=$3 u node
  "$B/virtual-scanner-uhid" --collections="$order" "$options" >"$W/scanner.log" 2>&1 &
  scanner=$!
  node=""
  for _ in $(seq 200); do
    for u in /sys/class/hidraw/hidraw*/device/uevent; do
      grep -qs "HID_ID=0003:00000581:0000$product" "$u" || continue
      node=${u#/sys/class/hidraw/}
      [[ -c /dev/${node%%/*} ]] && break 2
      node=""
    done
    sleep 0.05
  done
  [[ -n $node ]] || return 1
  # winebus takes the device from udev's event; the search must find it.
  local deadline=$((SECONDS + 90))
  while ((SECONDS < deadline)); do
    win 60 quenlar-cli.exe devices >"$W/devices.out"
    grep -qi "product 0x$product " "$W/devices.out" && return 0
    sleep 1
  done
  return 1
}

# Stops the scanner: it leaves the bus, saves its flash and prints its summary.
scanner_down() {
  kill -TERM "$scanner"
  wait "$scanner"
}

has_line() { grep -qxF -- "$1" "$2"; }
clean_scanner() { has_line "[virtual] protocol-errors=0" "$W/scanner.log"; }

# scans_match NAME: every barcode of the list scans, from the saved flash,
# to the text that the host's converted image gives it.
scans_match() {
  # shellcheck disable=SC2046 # one argument per barcode
  "$B/quenlar-cli" inspect --flash "$W/flash.bin" $(cat "$B/barcodes.txt") >"$W/scan.out" 2>&1
  local rc=$?
  tail -n +2 "$W/scan.out" >"$W/scan.rest"
  if [[ $rc -eq 0 ]] && cmp -s "$W/scan.rest" "$B/expected-scans.txt"; then
    report "$1" ok "$(wc -l <"$B/barcodes.txt") barcodes scan to their texts"
  else
    diff "$B/expected-scans.txt" "$W/scan.rest" >"$W/scan.diff"
    keep "$1" "$W/scan.diff"
    report "$1" FAIL "inspect exit $rc" "$W/scan.diff"
  fi
}

# (a) How wine shows the scanner. In the scanner's own order wine lists one
# interface with the first collection's usage, the keyboard, which the
# loader must skip; vendor first, the command channel is there.
if scanner_up keyboard-first normal 020C; then
  scanner_down
  keep keyboard-first "$W/devices.out" "$W/scanner.log"
  keyboards=$(grep -ci "product 0x020C usage page 0x0001 usage 0x0006" "$W/devices.out")
  skipped=$(grep -c -- "-> skipped: keyboard collection of a scanner" "$W/devices.out")
  if [[ $keyboards -lt 1 || $skipped -ne $keyboards ]]; then
    report keyboard-first FAIL "the keyboard collection was not skipped" "$W/devices.out"
  elif grep -qi "product 0x020C usage page 0xFF00" "$W/devices.out"; then
    report keyboard-first ok "wine lists the vendor collection too; the keyboard is skipped"
  elif grep -q -- "-> scanner in" "$W/devices.out"; then
    report keyboard-first FAIL "a scanner taken without its vendor collection" "$W/devices.out"
  else
    report keyboard-first ok "wine shows only the keyboard collection; the loader skips it"
  fi
else
  keep keyboard-first "$W/devices.out" "$W/scanner.log" "$W/wine.err"
  report keyboard-first FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi

if scanner_up vendor-first "normal,$LATENCY" 020C; then
  scanner_down
  keep devices "$W/devices.out"
  if grep -qi "product 0x020C usage page 0xFF00 usage 0x0001 input 64 output 64" "$W/devices.out" &&
     grep -q -- "-> scanner in normal mode" "$W/devices.out"; then
    report devices ok "vendor collection with 64-byte reports, taken as a scanner in normal mode"
  else
    report devices FAIL "the vendor collection is not taken" "$W/devices.out"
  fi
else
  keep devices "$W/devices.out" "$W/scanner.log" "$W/wine.err"
  report devices FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi

# (b) A full load from normal mode: the scanner leaves the bus and comes
# back in loading mode, wine follows it, and every barcode then scans.
rm -f "$W/flash.bin"
load_s=""
if scanner_up vendor-first "normal,$LATENCY,flash=$W/flash.bin" 020C; then
  t0=$(now)
  win 300 quenlar-cli.exe load "$WB/price-list.txt" >"$W/load.out"
  rc=$?
  load_s=$(seconds_since "$t0")
  scanner_down
  keep load "$W/load.out" "$W/scanner.log" "$W/wine.err"
  if [[ $rc -eq 0 ]] && has_line "[status] done" "$W/load.out" &&
     has_line "[uhid] on the bus as 0x0110" "$W/scanner.log" && clean_scanner; then
    report load ok "in $load_s s, through loading mode 0x0110"
  else
    report load FAIL "exit $rc" "$W/load.out" "$W/scanner.log" "$W/wine.err"
  fi
else
  keep load "$W/devices.out" "$W/scanner.log"
  report load FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi
scans_match scans

# (c) The erase job on the scanner left in loading mode: the database is gone.
if scanner_up vendor-first "loading,$LATENCY,flash=$W/flash.bin" 0110; then
  win 120 quenlar-cli.exe erase >"$W/erase.out"
  rc=$?
  scanner_down
  "$B/quenlar-cli" inspect --flash "$W/flash.bin" >"$W/erased.out" 2>&1
  erased=$?
  keep erase "$W/erase.out" "$W/erased.out" "$W/scanner.log"
  if [[ $rc -eq 0 ]] && has_line "[status] done" "$W/erase.out" && clean_scanner && [[ $erased -eq 1 ]] &&
     grep -q '^flash: no sound database' "$W/erased.out"; then
    report erase ok "database gone"
  else
    report erase FAIL "exit $rc, inspect exit $erased" "$W/erase.out" "$W/erased.out" "$W/scanner.log"
  fi
else
  keep erase "$W/devices.out" "$W/scanner.log"
  report erase FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi

# (d) The clock in both forms, binary in normal mode and text in direct
# mode: the scanner is given the machine's local time (UTC here) as wine
# reads it, taken between the start of the run and its end.
# clock_between LOG FROM TO: the given time lies in [FROM, TO] (epoch
# seconds), with the right day of the week.
clock_between() {
  local given at weekday
  given=$(sed -n 's/^\[virtual\] clock=\([0-9T:-]*\) weekday=\([0-6]\)$/\1 \2/p' "$1")
  [[ -n $given ]] || return 1
  at=$(date -u -d "${given%% *}" +%s) || return 1
  weekday=$(date -u -d "${given%% *}" +%w)
  [[ $weekday == "${given##* }" ]] && ((at >= $2 && at <= $3))
}
for form in "normal 020C" "direct 0115"; do
  read -r identity product <<<"$form"
  if scanner_up vendor-first "$identity,$LATENCY" "$product"; then
    from=$(date +%s)
    win 120 tessaloom-cli.exe >"$W/clock.out"
    rc=$?
    to=$(($(date +%s) + 1))
    scanner_down
    keep "clock-$identity" "$W/clock.out" "$W/scanner.log"
    if [[ $rc -eq 0 ]] && ! grep -q '^\[\(message\|error\)\]' "$W/clock.out" && clean_scanner &&
       clock_between "$W/scanner.log" "$from" "$to"; then
      report "clock-$identity" ok "$(grep '^\[virtual\] clock=' "$W/scanner.log" | cut -d' ' -f2-)"
    else
      report "clock-$identity" FAIL "exit $rc" "$W/clock.out" "$W/scanner.log"
    fi
  else
    keep "clock-$identity" "$W/devices.out" "$W/scanner.log"
    report "clock-$identity" FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
  fi
done

# (e) A scanner that never answers: the read times out and says so.
if scanner_up vendor-first "normal,mute-after=0" 020C; then
  t0=$(now)
  win 120 tessaloom-cli.exe >"$W/timeout.out"
  rc=$?
  timeout_s=$(seconds_since "$t0")
  scanner_down
  keep timeout "$W/timeout.out" "$W/scanner.log"
  if [[ $rc -eq 1 ]] && has_line "[message] 烧录超时!" "$W/timeout.out" && clean_scanner; then
    report timeout ok "after $timeout_s s"
  else
    report timeout FAIL "exit $rc" "$W/timeout.out" "$W/scanner.log"
  fi
else
  keep timeout "$W/devices.out" "$W/scanner.log"
  report timeout FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi

# (f) The scanner leaves the bus at the erase job's first report, with the
# job's handle open: the job fails and says so, it neither hangs nor
# reports done, and the next scanner is found again.
if scanner_up vendor-first "loading,$LATENCY,unplug-after=0" 0110; then
  t0=$(now)
  win 120 quenlar-cli.exe erase >"$W/unplugged.out"
  rc=$?
  unplugged_s=$(seconds_since "$t0")
  scanner_down
  keep unplugged "$W/unplugged.out" "$W/scanner.log" "$W/wine.err"
  if [[ $rc -eq 1 ]] && has_line "[status] failed" "$W/unplugged.out" &&
     grep -q '^\[\(log\|message\)\] .*\(失败\|超时\)' "$W/unplugged.out" &&
     has_line "[uhid] off the bus" "$W/scanner.log" && clean_scanner; then
    report unplugged ok "the erase failed in $unplugged_s s: $(grep -m1 '^\[\(log\|message\)\] .*\(失败\|超时\)' "$W/unplugged.out")"
  else
    report unplugged FAIL "exit $rc after $unplugged_s s" "$W/unplugged.out" "$W/scanner.log"
  fi
else
  keep unplugged "$W/devices.out" "$W/scanner.log"
  report unplugged FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi

# (g) The dialog: Quenlar.exe loads the example list from normal mode,
# driven through the inspector as the dialog tests drive it: the list put
# into the file field, the load button clicked with the mouse (xdotool).
# shellcheck source=/dev/null # IDC_FILE_EDIT, IDC_LOAD_BUTTON, IDC_LOG_EDIT, IDC_PROGRESS_LABEL
source "$B/dialog-ids.sh"
inspect() { win 60 inspector.exe "$@"; }
# inspect_within SECONDS COMMAND ARGS...: a wait of the inspector's own, the
# last argument, bounded a little beyond it.
inspect_within() {
  local limit=$1
  shift
  win $((limit + 30)) inspector.exe "$@" "$limit"
}
rm -f "$W/flash.bin"
dialog_s=""
printf '%s\n' "有400条" "正在检测是否有相同条码" "正在转换中..." "转换完成!" "开始加载!" "加载完成" "完成！！" \
  "请双击按钮退出加载模式！！" >"$W/loaded-log.txt"
if scanner_up vendor-first "normal,$LATENCY,flash=$W/flash.bin" 020C; then
  # wine's own errors kept: they tell why a dialog did not come up.
  WINEDEBUG=err+all,fixme-all wine_env timeout -k 5 600 wine "$P/Quenlar.exe" </dev/null >"$W/quenlar.out" 2>&1 &
  quenlar=$!
  : >"$W/dialog.out"
  ok=0
  if inspect_within 120 wait Quenlar >>"$W/dialog.out" &&
     inspect settext Quenlar "$IDC_FILE_EDIT" "$WB/price-list.txt" >>"$W/dialog.out"; then
    t0=$(now)
    # The load button pressed with the mouse, through the X server as a
    # user's click comes.
    if inspect mouse Quenlar "$IDC_LOAD_BUTTON" >>"$W/dialog.out" &&
       inspect_within 300 waittext Quenlar "$IDC_LOG_EDIT" "请双击按钮退出加载模式" >>"$W/dialog.out"; then
      dialog_s=$(seconds_since "$t0")
      inspect text Quenlar "$IDC_PROGRESS_LABEL" >"$W/progress.out"
      inspect text Quenlar "$IDC_LOG_EDIT" >"$W/log.out"
      inspect shot Quenlar 'Z:/tmp/bench/out/quenlar-loaded.bmp' >>"$W/dialog.out"
      # The log pane's entries, less their stamps, as a load writes them.
      grep -v -e '^-----.*-----$' -e '^$' "$W/log.out" >"$W/log.texts"
      grep -qxF "100%" "$W/progress.out" && cmp -s "$W/log.texts" "$W/loaded-log.txt" && ok=1
    else
      inspect text Quenlar "$IDC_LOG_EDIT" >"$W/log.out"
      inspect boxes Quenlar >>"$W/dialog.out"
    fi
    inspect close Quenlar >>"$W/dialog.out"
  fi
  wait "$quenlar"
  quenlar_rc=$?
  scanner_down
  keep dialog "$W/dialog.out" "$W/log.out" "$W/progress.out" "$W/quenlar.out" "$W/scanner.log"
  if [[ $ok -eq 1 && $quenlar_rc -eq 0 ]] && has_line "[uhid] on the bus as 0x0110" "$W/scanner.log" && clean_scanner; then
    report dialog ok "Quenlar.exe loaded the list in $dialog_s s"
    scans_match dialog-scans
  else
    report dialog FAIL "Quenlar.exe exit $quenlar_rc" "$W/dialog.out" "$W/log.out" "$W/progress.out" "$W/scanner.log" \
      "$W/quenlar.out"
  fi
else
  keep dialog "$W/devices.out" "$W/scanner.log"
  report dialog FAIL "wine never listed the scanner" "$W/devices.out" "$W/scanner.log"
fi

wine_env wineserver -k
echo "figures: prefix $copy_s s, session $session_s s, load ${load_s:-?} s, dialog load ${dialog_s:-?} s"
if [[ $failures -eq 0 ]]; then
  echo "wine-e2e: PASS $checks checks"
  exit 0
fi
echo "wine-e2e: FAIL $failures of $checks checks"
exit 1
