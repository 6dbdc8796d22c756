# shellcheck shell=bash
# Sourced by prefix.sh and run.sh: where the test prefix lives and the
# environment that every wine call of the test bench runs with.
#
# The root is the first argument given to wine_test_setup, else
# $WINE_TEST_ROOT, else a folder per user under $TMPDIR (or /tmp).
# Layout under the root: prefix/ (the 64-bit wine prefix), locale/ (the
# compiled zh_CN.UTF-8 locale), .lock (serialises prefix creation).

# shellcheck disable=SC2034  # the variables are for the scripts that source this
wine_test_setup() {
  WINE_TEST_ROOT="${1:-${WINE_TEST_ROOT:-${TMPDIR:-/tmp}/quenlar-wine-$(id -u)}}"
  WINE_TEST_PREFIX="$WINE_TEST_ROOT/prefix"
  WINE_TEST_LOCALES="$WINE_TEST_ROOT/locale"
  WINE_TEST_STAMP="$WINE_TEST_PREFIX/.quenlar-prefix-ready"

  export WINE_TEST_ROOT
  export WINEPREFIX="$WINE_TEST_PREFIX"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko: nothing here is .NET or HTML, and their installers
  # would only slow the first boot down.
  export WINEDLLOVERRIDES="mscoree=;mshtml="
}

# A Chinese locale makes wine use code page 936 and map the dialog font to a
# CJK face, as on the machines that the programs are made for. Wine commands
# run as `wine_env wine ...`: exported into this shell, the variables would
# make bash itself try (and fail) to load the locale.
WINE_TEST_LOCALE=()
wine_test_locale() {
  WINE_TEST_LOCALE=(LOCPATH="$WINE_TEST_LOCALES" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
}
wine_env() { env "${WINE_TEST_LOCALE[@]}" "$@"; }
