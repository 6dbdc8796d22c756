#!/usr/bin/env bash
# The Qt loader as a user meets it, on a 1280x800 X display of its own
# (Xvfb) driven by real key presses (xdotool, through the X server's input):
# at scale 1 and 2 the whole dialog is on the screen; the keyboard reaches
# 加载文件 by Tab, Space starts the load of the list given on the command
# line, and Escape ends the program at once, during the job and when idle.
# Screenshots go to SHOTS.
#   real_input_test.sh QUENLAR LIST SHOTS
set -uo pipefail
quenlar=$1 list=$2 shots=$3
mkdir -p "$shots"
for tool in Xvfb xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
[[ ${INSIDE_XVFB:-} == 1 ]] || exec env INSIDE_XVFB=1 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" "$@"

failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
}

# One run: case NAME SCALE START-JOB (yes/no).
run_case() {
  local name=$1 scale=$2 job=$3
  local err window code
  err=$(mktemp)
  # trace: every report shows on standard error, so a started job shows.
  QT_SCALE_FACTOR=$scale "$quenlar" --virtual=loading,realtime,latency=2,trace "$list" 2>"$err" &
  local pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^Quenlar$' | head -n 1)
  if [[ -z "$window" ]]; then
    fail "$name: no dialog came up"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # shellcheck disable=SC2153 # X, Y, WIDTH and HEIGHT come from xdotool
  if ((X < 0 || Y < 0 || X + WIDTH > 1280 || Y + HEIGHT > 800)); then
    fail "$name: the dialog runs off the 1280x800 screen (${WIDTH}x${HEIGHT} at $X,$Y)"
  fi
  command -v import >/dev/null && import -window root "$shots/quenlar-qt-$name.png" 2>/dev/null
  xdotool windowfocus --sync "$window"
  if [[ $job == yes ]]; then
    # From the file field, where the focus starts: 打开, then 加载文件.
    xdotool key --delay 100 Tab Tab space
    timeout 20 bash -c "until grep -q '\[out\]' '$err'; do sleep 0.1; done" || fail "$name: Space started no job"
  fi
  xdotool key Escape
  if ! timeout 20 tail --pid="$pid" -f /dev/null; then
    fail "$name: Escape did not end the program"
    kill "$pid" 2>/dev/null
  fi
  wait "$pid"
  code=$?
  ((code == 0)) || fail "$name: exit code $code, wanted 0"
  if [[ $job == yes ]] && grep -q "protocol-errors" "$err"; then
    fail "$name: the program closed normally instead of ending at once"
  fi
  rm -f "$err"
}

run_case idle-scale1 1 no
run_case load-scale1 1 yes
run_case idle-scale2 2 no
run_case load-scale2 2 yes

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "real input: 4 cases passed"
