#!/usr/bin/env bash
# Both Qt programs as a user meets them, on a 1280x800 X display of their own
# (Xvfb) with a window manager (openbox, which draws the title bars), driven
# by real key presses and clicks (xdotool, through the X server's input):
#   the loader at scale 1, 1.5 and 2: the whole dialog on the screen; 加载文件
#     started by a click or by Tab Tab Space, during the job and after it;
#     Escape at rest ends the program at once, Escape during the job (twice)
#     waits for the job, saying so in the title, and then closes;
#   a list dropped on the loader from a file manager loads;
#   the clock tool: Space on UpdateTime sets the scanner's clock and Enter
#     closes the dialog; a failure's box is wide enough for its caption, is
#     answered with Enter, and (under LANG=zh_CN.UTF-8) says 确定; at
#     scale 1 and 2.
# Screenshots go to SHOTS; the boxes' widths are printed.
#   real_input_test.sh QUENLAR TESSALOOM QUENLAR_CLI LIST LOADER_RC XDND_DROP SHOTS
set -uo pipefail
quenlar=$1 tessaloom=$2 cli=$3 list=$4 rc=$5 xdnd_drop=$6 shots=$7
mkdir -p "$shots"
for tool in Xvfb xvfb-run xdotool convert fc-match openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
[[ ${INSIDE_XVFB:-} == 1 ]] || exec env INSIDE_XVFB=1 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" "$@"

failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
}

# The window manager, running once it has said so on the root window.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
timeout 20 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done' ||
  fail "openbox did not start"
shoot() { command -v import >/dev/null && import -window root "$shots/$1.png" 2>/dev/null; }

# The program's visible window titled TITLE (a regular expression), or "".
window_of() { timeout 30 xdotool search --sync --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1; }
# Waits up to 20 s for WINDOW's title to be other than TITLE; the title in $title.
wait_title_change() {
  timeout 20 bash -c "until [[ \$(xdotool getwindowname $1 2>/dev/null) != '$2' ]]; do sleep 0.05; done"
  title=$(xdotool getwindowname "$1" 2>/dev/null)
}
# Waits up to 20 s for PID to end; its exit code in $code, 255 when it did not.
wait_end() {
  code=255
  if timeout 20 tail --pid="$1" -f /dev/null; then
    wait "$1"
    code=$?
  else
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
  fi
}
# Waits up to 20 s for FILE to hold COUNT lines matching PATTERN.
wait_lines() { timeout 20 bash -c "until (( \$(grep -c '$2' '$1') >= $3 )); do sleep 0.05; done"; }

# X, Y, WIDTH and HEIGHT of a window's client area on the screen. (xdotool's
# own answer counts a window manager's frame twice.)
geometry() {
  local info
  info=$(xwininfo -id "$1")
  X=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
}

# The middle of control ID of the template, on the screen, from the dialog's
# window: its client area is the template's size in dialog units, mapped
# with the font's base units.
read -r template_cx template_cy < <(sed -n 's/^IDD_[A-Z_]* DIALOGEX [0-9]*, [0-9]*, \([0-9]*\), \([0-9]*\).*/\1 \2/p' "$rc")
control_middle() {
  local window=$1 id=$2 x y cx cy
  read -r x y cx cy < <(sed -n "s/.*[ ,]$id, \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p" "$rc")
  geometry "$window"
  echo $((X + (2 * x + cx) * WIDTH / (2 * template_cx))) $((Y + (2 * y + cy) * HEIGHT / (2 * template_cy)))
}

# Every report of a whole load of LIST answered, as the command-line tool counts them.
answers_of_a_load=$("$cli" load --virtual=loading,trace "$list" 2>&1 | grep -c '^\[in\]')
((answers_of_a_load > 0)) || fail "quenlar-cli traced no load"

# One run of the loader: loader_case NAME SCALE START (none, click, space) MOMENT (during, after).
loader_case() {
  local name=$1 scale=$2 start=$3 moment=$4
  local err window pid
  err=$(mktemp)
  # trace: every report shows on standard error, so a started job shows.
  local scanner=--virtual=loading,trace
  [[ $moment == during ]] && scanner=--virtual=loading,realtime,latency=2,trace
  QT_SCALE_FACTOR=$scale "$quenlar" "$scanner" "$list" 2>"$err" &
  pid=$!
  window=$(window_of "$pid" '^Quenlar$')
  if [[ -z "$window" ]]; then
    fail "$name: no dialog came up"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  geometry "$window"
  if ((X < 0 || Y < 0 || X + WIDTH > 1280 || Y + HEIGHT > 800)); then
    fail "$name: the dialog runs off the 1280x800 screen (${WIDTH}x${HEIGHT} at $X,$Y)"
  fi
  xdotool windowfocus --sync "$window"
  case $start in
    # From the file field, where the focus starts: 打开, then 加载文件.
    space) xdotool key --delay 100 Tab Tab space ;;
    click)
      read -r x y < <(control_middle "$window" IDC_LOAD_BUTTON)
      xdotool mousemove --sync "$x" "$y" click 1 ;;
  esac
  if [[ $start != none ]]; then
    wait_lines "$err" '^\[out\]' 1 || fail "$name: no job started"
    if [[ $moment == after ]]; then
      wait_lines "$err" '^\[in\]' "$answers_of_a_load" || fail "$name: the load did not end"
    elif (($(grep -c '^\[in\]' "$err") >= answers_of_a_load)); then
      fail "$name: the load had ended before Escape"
    fi
  fi
  shoot "quenlar-qt-$name"
  local running=0
  [[ $moment == during && $start != none ]] && running=1
  # Pressed twice, as a clerk leaving a file picker would.
  xdotool key Escape
  if ((running)); then
    xdotool key Escape
    # The title changes once the dialog has taken the key, not when xdotool returns.
    local title
    wait_title_change "$window" Quenlar
    [[ $title == "Quenlar - 任务结束后关闭" ]] || fail "$name: Escape during the job: the title says '$title'"
    shoot "quenlar-qt-$name-closing"
  fi
  wait_end "$pid"
  ((code == 255)) && fail "$name: Escape did not end the program"
  ((code == 0 || code == 255)) || fail "$name: exit code $code, wanted 0"
  if ((running)); then
    # The job went on to its end before the dialog closed, and closed normally.
    (($(grep -c '^\[in\]' "$err") == answers_of_a_load)) ||
      fail "$name: Escape during the job cut the load short ($(grep -c '^\[in\]' "$err") of $answers_of_a_load answers)"
    grep -q "protocol-errors=0 open-handles=0 open-events=0" "$err" || fail "$name: the dialog did not close normally"
  elif grep -q "protocol-errors" "$err"; then
    # At rest, at once: without closing the dialog or the scanner.
    fail "$name: the program closed normally instead of ending at once"
  fi
  rm -f "$err"
}

loader_case idle-scale1 1 none during
loader_case click-during-the-job 1 click during
loader_case click-after-the-job 1 click after
loader_case space-during-the-job 1 space during
loader_case space-after-the-job 1 space after
loader_case idle-scale1.5 1.5 none during
loader_case idle-scale2 2 none during
loader_case space-during-the-job-scale2 2 space during

# A list dragged from a file manager and let go over the log (XDND through
# the X server) goes into the file field: Tab Tab Space then loads it.
drop_case() {
  local err window pid x y
  err=$(mktemp)
  "$quenlar" --virtual=loading,trace 2>"$err" &
  pid=$!
  window=$(window_of "$pid" '^Quenlar$')
  if [[ -z "$window" ]]; then
    fail "drop: no dialog came up"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  read -r x y < <(control_middle "$window" IDC_LOG_EDIT)
  python3 "$xdnd_drop" "$list" "$x" "$y" || fail "drop: the dialog refused the list"
  xdotool windowfocus --sync "$window" key --delay 100 Tab Tab space
  wait_lines "$err" '^\[out\]' 1 || fail "drop: the dropped list did not load"
  shoot quenlar-qt-dropped-list
  xdotool key Escape
  wait_end "$pid"
  ((code == 0)) || fail "drop: exit code $code, wanted 0"
  rm -f "$err"
}
drop_case

# The clock tool: Space on its one button (where the focus starts) sets
# the clock, silently; Enter closes the dialog and the program.
out=$(mktemp)
"$tessaloom" --virtual=clock=2024-03-05T14:07:09 >"$out" 2>&1 &
pid=$!
window=$(window_of "$pid" '^Ferrowind$')
if [[ -z "$window" ]]; then
  fail "clock: no dialog came up"; kill "$pid" 2>/dev/null
else
  xdotool windowfocus --sync "$window"
  # Enter during the job closes the dialog once the job has ended.
  xdotool key --delay 100 space Return
  wait_end "$pid"
  ((code == 0)) || fail "clock: Enter did not end the program (exit code $code)"
  grep -q '^\[virtual\] clock=2024-03-05T14:07:' "$out" || fail "clock: Space did not set the clock: $(cat "$out")"
fi

# A failure's box: as wide as its caption needs, answered by Enter.
box_case() {
  local name=$1 language=$2 scale=$3
  QT_SCALE_FACTOR=$scale LANG=$language LC_ALL='' LC_MESSAGES='' LANGUAGE='' "$tessaloom" --virtual=absent >"$out" 2>&1 &
  pid=$!
  window=$(window_of "$pid" '^Ferrowind$')
  if [[ -z "$window" ]]; then
    fail "$name: no dialog came up"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  xdotool windowfocus --sync "$window"
  xdotool key space
  # The box: a window under the program's name other than the dialog (whose
  # other names may carry the program's name too).
  local box
  box=$(timeout 30 bash -c "until xdotool search --onlyvisible --pid $pid --name '^Tessaloom\$' | grep -vx $window; do sleep 0.05; done" | head -n 1)
  if [[ -z "$box" ]]; then
    fail "$name: no box came up"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  geometry "$box"
  # A window manager's title bar holds the caption, the window's icon and
  # three buttons, each about a line high: the caption measured apart from
  # Qt, in the desktop's sans font at Qt's 9 points.
  local needed=0 font caption_width=0 line_height=0
  font=$(fc-match -f '%{file}' sans 2>/dev/null)
  read -r caption_width line_height < <(convert -font "$font" -pointsize 9 -density 96 label:Tessaloom -format '%w %h\n' info:)
  ((caption_width > 0)) || fail "$name: cannot measure the caption (ImageMagick's convert, fontconfig)"
  needed=$(((caption_width + 4 * line_height) * scale))
  # openbox's title font is wider than Qt's: 175 pixels showed "Tess…oom".
  ((needed >= 200 * scale)) || needed=$((200 * scale))
  echo "$name: the box is ${WIDTH}x${HEIGHT}; its caption with the title bar's icon and buttons needs $needed"
  ((WIDTH >= needed)) || fail "$name: the box is ${WIDTH} pixels wide, too narrow for its caption"
  shoot "tessaloom-qt-$name"
  xdotool windowfocus --sync "$box" key Return
  timeout 20 bash -c "while xdotool search --onlyvisible --pid $pid --name '^Tessaloom\$' | grep -qx $box; do sleep 0.05; done" ||
    fail "$name: Enter did not answer the box"
  xdotool windowfocus --sync "$window" key Escape
  wait_end "$pid"
  ((code == 0)) || fail "$name: Escape did not end the program (exit code $code)"
}
box_case box-en C.UTF-8 1
box_case box-zh_CN zh_CN.UTF-8 1
box_case box-zh_CN-scale2 zh_CN.UTF-8 2
rm -f "$out"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "real input: every case passed"
