#!/bin/bash
# Runs one Windows program under the test prefix and exits with its exit code.
#   run.sh [--display] EXE [ARGS...]
# Standard output and standard error are the program's. The prefix is made
# first if this run has none yet (prefix.sh; root from $WINE_TEST_ROOT).
# Console programs share that prefix. With --display, or WINE_TEST_DISPLAY=1,
# the program gets a private Xvfb display and a private copy of the prefix
# (wine's desktop belongs to one display per prefix), both removed afterwards.
# On a private display, WINE_TEST_SCREEN=WxH sizes the screen and wine's
# desktop (default 1024x768), and WINE_TEST_DPI=N sets the system's scale
# in dots per inch (LogPixels; 96 is 100 %), as a user's display settings do.
# This is the cross build's CMAKE_CROSSCOMPILING_EMULATOR: ctest runs the
# cross-compiled tests through it.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

want_display="${WINE_TEST_DISPLAY:-0}"
if [ "${1:-}" = "--display" ]; then
  want_display=1
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: run.sh [--display] EXE [ARGS...]" >&2
  exit 2
fi
exe="$1"
shift

wine_test_setup ""
"$here/prefix.sh" "$WINE_TEST_ROOT" || exit $?
wine_test_locale

unset DISPLAY
private=""
xvfb_pid=""
# shellcheck disable=SC2317  # run by the trap
clean_up() {
  if [ -n "$private" ]; then
    wine_env wineserver -k >/dev/null 2>&1
    wine_env wineserver -w >/dev/null 2>&1
    rm -rf "$private"
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap clean_up EXIT

if [ "$want_display" = 1 ]; then
  private="$(mktemp -d "$WINE_TEST_ROOT/display.XXXXXX")"
  cp -a "$WINE_TEST_PREFIX" "$private/prefix" || exit 2
  export WINEPREFIX="$private/prefix"
  screen="${WINE_TEST_SCREEN:-1024x768}"
  reg_add() { wine_env wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
  if [ "$screen" != 1024x768 ] || [ -n "${WINE_TEST_DPI:-}" ]; then
    reg_add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$screen" || exit 2
    if [ -n "${WINE_TEST_DPI:-}" ]; then
      reg_add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$WINE_TEST_DPI" || exit 2
    fi
    # On disk before the session that reads them comes up.
    wine_env wineserver -w
  fi
  # Xvfb picks a free display number itself and writes it to fd 3.
  number_file="$private/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen}x24" 3>"$number_file" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$number_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  number="$(tr -dc 0-9 <"$number_file")"
  if [ -z "$number" ]; then
    echo "run.sh: Xvfb did not start" >&2
    exit 2
  fi
  export DISPLAY=":$number"
fi

# Wine's own services (device manager, desktop, ...) start with the first
# program of a session and outlive it by seconds; started by the program,
# they would hold its output open that long after it has ended. So the
# session is brought up here, apart from the program's output.
wine_env wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1

# The test list is read by CMake's test discovery, which wants plain LF
# line ends; the program's C runtime writes CR LF.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    wine_env wine "$exe" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
  fi
done
wine_env wine "$exe" "$@"
exit $?
