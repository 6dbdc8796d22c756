#!/bin/bash
# Creates the 64-bit wine prefix that the Windows test programs run in.
#   prefix.sh [ROOT]      create it under ROOT (default: see env.sh) unless it is there
#   prefix.sh --fresh [ROOT]   throw an existing one away first
# It is made once per test run and shared by every program of that run; a
# prefix is ready only when its stamp file exists, so an interrupted boot is
# redone. Concurrent callers wait on a lock instead of booting twice.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

fresh=0
if [ "${1:-}" = "--fresh" ]; then
  fresh=1
  shift
fi
wine_test_setup "${1:-}"

mkdir -p "$WINE_TEST_ROOT"
exec 9>"$WINE_TEST_ROOT/.lock"
flock 9

if [ "$fresh" = 1 ]; then rm -rf "$WINE_TEST_PREFIX"; fi
if [ -f "$WINE_TEST_STAMP" ]; then exit 0; fi

for tool in wine wineserver localedef; do
  command -v "$tool" >/dev/null || { echo "prefix.sh: $tool is not installed" >&2; exit 2; }
done

# localedef warns (and exits 1) about harmless details of the zh_CN source;
# what counts is that the compiled locale is there afterwards.
if [ ! -f "$WINE_TEST_LOCALES/zh_CN.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$WINE_TEST_LOCALES"
  localedef -i zh_CN -f UTF-8 "$WINE_TEST_LOCALES/zh_CN.UTF-8" >/dev/null 2>&1 || true
  [ -f "$WINE_TEST_LOCALES/zh_CN.UTF-8/LC_CTYPE" ] ||
    { echo "prefix.sh: cannot compile the zh_CN.UTF-8 locale (package locales)" >&2; exit 2; }
fi

wine_test_locale

rm -rf "$WINE_TEST_PREFIX"
# The boot needs no display; without one it cannot open any window either.
unset DISPLAY
wine_env wine wineboot --init </dev/null >/dev/null 2>&1

reg_add() { wine_env wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
# A virtual desktop: without a window manager every GUI exit would stall,
# and the desktop draws the captions.
reg_add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
reg_add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768
# Fallback for the Chinese labels should a program pick Tahoma explicitly.
reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'

# Everything must be on disk before the prefix is called ready.
wine_env wineserver -w
touch "$WINE_TEST_STAMP"
