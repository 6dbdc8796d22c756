#!/usr/bin/env bash
# Makes the release packages into one folder:
#   quenlar_VERSION_amd64.deb           the Linux package (cpack -G DEB in the qt build tree)
#   quenlar-VERSION-windows-x64.zip     the Windows programs (cpack -G ZIP in the cross build)
# each with its .sha256.
#   scripts/package.sh [OUT_DIR]        default: build/packages
# The .deb needs Qt 6 (qt6-base-dev), the zip the mingw-w64 cross compiler;
# scripts/install-deps.sh installs both. Build trees: build/ and build-win/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build/packages}" && cd "${1:-$top/build/packages}" && pwd)
jobs=${JOBS:-$(nproc)}
cd "$top"

# package PRESET BUILD_DIR GENERATOR: builds the preset's tree (BUILD_DIR, as
# CMakePresets.json names it) and moves its package to $out.
package() {
  local preset=$1 dir=$top/$2 generator=$3
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  local files
  files=$(cd "$dir" && cpack -G "$generator" | sed -n 's/^CPack: - \(package\|checksum file\): \(.*\) generated\.$/\2/p')
  [[ -n $files ]] || { echo "package.sh: cpack -G $generator made nothing in $dir" >&2; exit 1; }
  for file in $files; do mv -f "$file" "$out/"; done
}

package qt build DEB
package windows build-win ZIP

echo "packages in $out:"
(cd "$out" && ls -l -- *.deb *.zip | awk '{printf "  %10d  %s\n", $5, $NF}')
