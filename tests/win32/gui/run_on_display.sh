#!/bin/bash
# The emulator of the dialog tests: each test runs on a display of its own,
# in a private copy of a wine prefix (tests/wine/run.sh --display). The copy
# is taken from a prefix of its own that no program ever runs in: the shared
# prefix is in use by the console tests at the same time, and a copy taken
# while wine writes into it can fail. Listing the tests needs no display.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
run="$here/../../wine/run.sh"
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$run" "$@"; fi
done
source "$here/../../wine/env.sh"
wine_test_setup ""
export WINE_TEST_ROOT="$WINE_TEST_ROOT/display-source"
exec "$run" --display "$@"
