#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
#   scripts/install-deps.sh              everything (what CI runs)
#   scripts/install-deps.sh --if-missing only when cmake, g++, python3 or GoogleTest is missing
#   scripts/install-deps.sh --missing    every package that is not installed yet;
#                                        without root or sudo it only names them
set -euo pipefail

# strace: the CLI test holds up a system call to catch a list changing while it is read.
# zlib and expat: the workbook reader (.xlsx, .ods), which every build has.
BUILD_PACKAGES=(cmake g++ make zlib1g-dev libexpat1-dev libgtest-dev libgmock-dev googletest libbenchmark-dev python3
                strace)
# Real spreadsheet programs write the workbooks and the text exports the CLI tests read.
SPREADSHEET_PACKAGES=(libreoffice-calc-nogui gnumeric python3-openpyxl)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb xdotool fonts-wqy-microhei xauth locales imagemagick)
GUEST_PACKAGES=(qemu-system-x86 busybox-static cpio xz-utils)
# The Windows programs in the guest: udevd passes the guest kernel's device
# events on to wine's HID bus.
WINE_GUEST_PACKAGES=(udev)
QT_PACKAGES=(qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-wqy-microhei fontconfig xvfb xauth xdotool imagemagick openbox x11-utils)
# cpack -G DEB (dpkg-shlibdeps, file); the package test (unzip, man, the
# completions as bash-completion loads them, desktop-file-validate, lintian, a bare
# Debian root to install into, appstreamcli, the scalable icons drawn and compared); the format check.
PACKAGING_PACKAGES=(dpkg-dev file unzip man-db bash-completion desktop-file-utils lintian mmdebstrap appstream
                    librsvg2-bin imagemagick clang-format)

if [[ "${1:-}" == "--if-missing" ]]; then
  if command -v cmake >/dev/null && command -v g++ >/dev/null && command -v python3 >/dev/null &&
     [[ -e /usr/include/gtest/gtest.h && -e /usr/include/zlib.h && -e /usr/include/expat.h ]]; then
    exit 0
  fi
  PACKAGES=("${BUILD_PACKAGES[@]}")
elif [[ "${1:-}" == "--missing" ]]; then
  PACKAGES=()
  for package in "${BUILD_PACKAGES[@]}" "${SPREADSHEET_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${GUEST_PACKAGES[@]}" \
                 "${WINE_GUEST_PACKAGES[@]}" "${QT_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || PACKAGES+=("$package")
  done
  [[ ${#PACKAGES[@]} -eq 0 ]] && exit 0
  # sudo that would ask for a password only where someone can type it.
  if [[ $(id -u) -ne 0 ]] && ! sudo -n true 2>/dev/null && ! { command -v sudo >/dev/null && [[ -t 0 ]]; }; then
    echo "not installed, and no root or sudo to install them: ${PACKAGES[*]}" >&2
    exit 0
  fi
else
  PACKAGES=("${BUILD_PACKAGES[@]}" "${SPREADSHEET_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${GUEST_PACKAGES[@]}"
            "${WINE_GUEST_PACKAGES[@]}" "${QT_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}")
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install as root: apt-get install ${PACKAGES[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
