#!/usr/bin/env bash
# The release packages as a user gets them. scripts/package.sh makes the
# .deb and the Windows zip; the .deb's contents and dependencies are
# checked, it is installed with dpkg -i, the installed programs run (the
# version, a load into the virtual scanner of the installed example list,
# the man pages, the completions, the desktop entries), and dpkg -r leaves
# none of its files behind. The zip's contents are listed and checked.
#   scripts/test-package.sh [RESULTS_DIR]
# RESULTS_DIR gets package.log and packages/. Without root, or where the
# package is installed already (and is left alone), the .deb is unpacked
# with dpkg-deb -x instead and the programs run from there.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build/test-results}" && cd "${1:-$top/build/test-results}" && pwd)
failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
}

missing=()
for tool in dpkg dpkg-deb dpkg-shlibdeps unzip x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump \
  desktop-file-validate python3 lintian readelf mmdebstrap fc-match fc-list appstreamcli rsvg-convert compare \
  wine wineboot wineserver script; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
bash_completion=/usr/share/bash-completion/bash_completion
[[ -f $bash_completion ]] || missing+=(bash-completion)
compgen -G "/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" >/dev/null || missing+=(qt6-base-dev)
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "package: skipped (not installed: ${missing[*]})"
  exit 77
fi
install=1
if [[ $(id -u) -ne 0 ]]; then
  install=0
  echo "package: dpkg -i needs root; the .deb is unpacked with dpkg-deb -x instead"
else
  # One install at a time on a machine: they install the same package. An
  # unpacked .deb is private to this run and needs no lock.
  exec 9>"${TMPDIR:-/tmp}/quenlar-package-test.lock"
  flock 9
  if dpkg-query -W -f='${Status}' quenlar 2>/dev/null | grep -q "installed"; then
    install=0
    echo "package: quenlar is installed on this machine already; the .deb is unpacked with dpkg-deb -x instead"
  fi
fi

packages=$out/packages
rm -rf "$packages"
if ! "$top/scripts/package.sh" "$packages" >"$out/package.log" 2>&1; then
  tail -20 "$out/package.log"
  echo "package: FAILED: scripts/package.sh (see $out/package.log)"
  exit 1
fi
deb=$(compgen -G "$packages/quenlar_*_amd64.deb")
zip=$(compgen -G "$packages/quenlar-*-windows-x64.zip")
version=$(sed -n 's/^project(Quenlar VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[[ -f $deb && -f $zip && -n $version ]] || { echo "package: FAILED: no .deb or .zip in $packages"; exit 1; }
[[ $deb == *"quenlar_${version}_amd64.deb" ]] || fail "the .deb is not of version $version: $deb"
got=$(cd "$packages" && sha256sum -c -- *.sha256 2>&1) || fail "the checksums do not match: $got"
[[ $(grep -c ': OK$' <<<"$got") -eq 2 ]] || fail "not two checksums: $got"

# --- the .deb before installing: its files and its dependencies
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for path in /usr/bin/quenlar /usr/bin/tessaloom /usr/bin/quenlar-cli /usr/bin/tessaloom-cli \
  /usr/lib/udev/rules.d/70-quenlar-scanner.rules \
  /usr/share/applications/quenlar.desktop /usr/share/applications/tessaloom.desktop \
  /usr/share/icons/hicolor/48x48/apps/quenlar.png /usr/share/icons/hicolor/256x256/apps/tessaloom.png \
  /usr/share/man/man1/quenlar-cli.1.gz /usr/share/man/man1/tessaloom-cli.1.gz \
  /usr/share/bash-completion/completions/quenlar-cli /usr/share/bash-completion/completions/tessaloom-cli \
  /usr/share/doc/quenlar/copyright /usr/share/doc/quenlar/changelog.gz /usr/share/doc/quenlar/README.md.gz \
  /usr/share/doc/quenlar/examples/price-list.txt; do
  grep -qxF "$path" <<<"$contents" || fail "the .deb lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 zlib1g libexpat1 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done

# --- the .deb as a distribution checks it: lintian, then what lintian does
# not look at (where the changelog, the Maintainer and the Homepage come
# from, the hardening of each program).
got=$(lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 | grep -v "^running with root privileges")
echo "$got" >"$out/lintian.log"
grep -E "^[EW]: " <<<"$got" && fail "lintian --pedantic found errors or warnings (see $out/lintian.log)"
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
doc=$unpacked/usr/share/doc/quenlar
maintainer=$(dpkg-deb -f "$deb" Maintainer)
homepage=$(dpkg-deb -f "$deb" Homepage)
[[ $maintainer == *"<"*"@"*">" ]] || fail "Maintainer is no name with an address: '$maintainer'"
[[ $homepage == https://* ]] || fail "Homepage is no https address: '$homepage'"
changelog=$(zcat "$doc/changelog.gz")
[[ $(head -1 <<<"$changelog") == "quenlar ($version) unstable; urgency=medium" ]] ||
  fail "the changelog does not start with version $version: $(head -1 <<<"$changelog")"
grep -qE "^ -- $maintainer  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} " <<<"$changelog" ||
  fail "the changelog is not signed by the Maintainer: $(grep '^ -- ' <<<"$changelog" | head -1)"
# The first item of NEWS is the changelog's first item, in its own words.
item=$(awk '/^- /{n++} n==1{print} n>1{exit}' "$top/NEWS" | sed 's/^- //; s/^  //' | tr '\n' ' ')
got=$(awk '/^  \* /{n++} n==1{print} n>1{exit}' <<<"$changelog" | sed 's/^  \* //; s/^    //' | tr '\n' ' ')
[[ -n $item && $got == "$item" ]] || fail "the changelog's first item is not NEWS's: '$got' / '$item'"
zcat "$doc/README.md.gz" | cmp -s - "$top/README.md" || fail "README.md.gz is not the repository's README"
[[ -e $doc/README.md ]] && fail "the README is also there uncompressed"
grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$doc/copyright" ||
  fail "the copyright file is not machine-readable"
grep -qxF "Upstream-Contact: $maintainer" "$doc/copyright" || fail "the copyright file's contact is not the Maintainer"
grep -qxF "License: Expat" "$doc/copyright" || fail "the copyright file names no Expat licence"
# The licence's text, as the copyright file keeps it (indented, " ." for a blank line).
cmp -s <(tail -n +5 "$top/LICENSE") \
  <(awk 'text {print} /^License: Expat$/ && ++seen == 2 {text = 1}' "$doc/copyright" | sed 's/^ \.$//; s/^ //') ||
  fail "the copyright file does not hold the licence's text"
for program in quenlar tessaloom quenlar-cli tessaloom-cli; do
  elf=$unpacked/usr/bin/$program
  grep -qF " .comment " <<<"$(readelf -SW "$elf")" && fail "$program keeps a .comment section"
  grep -qE "\(FLAGS\) +BIND_NOW" <<<"$(readelf -dW "$elf")" || fail "$program is not linked with -z now"
  grep -qF "GNU_RELRO" <<<"$(readelf -lW "$elf")" || fail "$program is not linked with -z relro"
  # Fortified, it calls the checked forms of the buffer functions.
  grep -qE " __[a-z]+_chk(@|$)" <<<"$(readelf --dyn-syms -W "$elf")" || fail "$program is not built with _FORTIFY_SOURCE"
done
rm -rf "$unpacked"

# The udev rule: each of the scanner's three identities opens its hidraw
# nodes to the user at the seat and, where there is none, to plugdev.
rule=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/udev/rules.d/70-quenlar-scanner.rules)
for product in 020c 0110 0115; do
  line=$(grep -E "^SUBSYSTEM==\"hidraw\".*ATTRS\{idVendor\}==\"0581\", ATTRS\{idProduct\}==\"$product\"" <<<"$rule")
  for key in 'TAG+="uaccess"' 'GROUP="plugdev"' 'MODE="0660"'; do
    [[ $line == *"$key"* ]] || fail "the udev rule for 0581:$product lacks $key: '$line'"
  done
done

# --- installed (or unpacked into $root)
installed=0
clean_up() {
  [[ $installed -eq 1 ]] && dpkg -r quenlar >/dev/null 2>&1
  rm -rf "$work"
}
work=$(mktemp -d)
trap clean_up EXIT
root=""
if [[ $install -eq 1 ]]; then
  if ! dpkg -i "$deb" >"$out/dpkg-install.log" 2>&1; then
    cat "$out/dpkg-install.log"
    echo "package: FAILED: dpkg -i $deb"
    exit 1
  fi
  installed=1
  files=$(dpkg -L quenlar)
else
  root=$work/root
  dpkg-deb -x "$deb" "$root" || { echo "package: FAILED: dpkg-deb -x $deb"; exit 1; }
fi

got=$("$root/usr/bin/quenlar-cli" --version)
[[ $got == "quenlar-cli $version" ]] || fail "installed quenlar-cli --version printed '$got'"
for program in quenlar tessaloom tessaloom-cli; do
  got=$(env -u DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/$program" --version 2>&1)
  [[ $got == "$program $version" ]] || fail "installed $program --version printed '$got'"
done

# A load of the installed example list into the virtual scanner, then the
# flash it leaves read back by barcode.
list=$root/usr/share/doc/quenlar/examples/price-list.txt
got=$(cd "$work" && "$root/usr/bin/quenlar-cli" load "$list" "--virtual=loading,flash=$work/flash.bin" 2>&1)
grep -qxF "[status] done" <<<"$got" || fail "installed quenlar-cli load did not finish: $(tail -3 <<<"$got")"
grep -qxF "[virtual] protocol-errors=0 open-handles=0 open-events=0" <<<"$got" ||
  fail "installed quenlar-cli load left errors or handles: $(tail -1 <<<"$got")"
got=$("$root/usr/bin/quenlar-cli" inspect --flash "$work/flash.bin" 6950740943218 2>&1)
grep -qxF "6950740943218: 品名:旺旺雪饼经典 | 单价:10.90 | 单位:袋" <<<"$got" ||
  fail "the loaded flash does not show the example's first article: $got"

# The installed man pages as man shows them: every program has one, dated
# by NEWS, with what a user looks for besides the options.
release_date=$(sed -n '1s/^Quenlar [0-9.]*, //p' "$top/NEWS")
for program in quenlar tessaloom quenlar-cli tessaloom-cli; do
  page_file=$root/usr/share/man/man1/$program.1.gz
  if [[ $installed -eq 1 ]]; then
    [[ $(man -w "$program" 2>/dev/null) == "$page_file" ]] || fail "man -w $program: $(man -w "$program" 2>&1)"
    page=$(MANWIDTH=80 man -P cat "$program" 2>&1)
  else
    page=$(MANWIDTH=80 man -P cat -l "$page_file" 2>&1)
  fi
  grep -qE "^ +$program +- " <<<"$page" || fail "man $program has no NAME line: $(head -5 <<<"$page")"
  for section in SYNOPSIS DESCRIPTION "EXIT STATUS" FILES PERMISSIONS BUGS "SEE ALSO"; do
    grep -qxF "$section" <<<"$page" || fail "man $program has no $section section"
  done
  grep -qE "^$program $version +$release_date +${program^^}\(1\)$" <<<"$page" ||
    fail "man $program is not dated $release_date: $(tail -1 <<<"$page")"
  grep -qE "plugdev.*0660|0660.*plugdev" <<<"$(tr '\n' ' ' <<<"$page")" ||
    fail "man $program does not tell of the group plugdev"
  got=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page_file" 2>&1 >/dev/null)
  [[ -z $got ]] || fail "man --warnings $program: $got"
  # A command the program does not have is named only as the loader's.
  if [[ $program != quenlar-cli ]]; then
    zcat "$page_file" | grep -E "\bdevices\b" | grep -vF 'quenlar\-cli devices' &&
      fail "man $program points to a devices command it does not have"
  fi
done
for program in quenlar-cli tessaloom-cli; do
  got=$(bash --norc -c "source '$root/usr/share/bash-completion/completions/$program' && complete -p $program" 2>&1)
  [[ $got == "complete -F _${program//-/_} $program" ]] || fail "completion of $program: $got"
done
# Typed with Tab in an interactive shell that has only bash-completion's
# loader, which finds each completion by the program's name on first use.
got=$(python3 "$top/tests/cli/completion_test.py" --loader "$bash_completion" "$root/usr/share" 2>&1) ||
  fail "the completions as bash-completion loads them: $got"

# The desktop entries: Chinese names and comments, the loader opens a list.
for entry in quenlar tessaloom; do
  desktop=$root/usr/share/applications/$entry.desktop
  for key in Name Comment; do
    grep -qE "^$key\[zh_CN\]=.*[^ -~]" "$desktop" || fail "$entry.desktop has no Chinese $key[zh_CN]"
  done
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [[ -x $root/usr/bin/${exec_line%% *} ]] || fail "$entry.desktop runs '${exec_line}', not an installed program"
  grep -qxF "Icon=$entry" "$desktop" || fail "$entry.desktop has not Icon=$entry"
  got=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate $entry.desktop: $got"
done
# AppStream, what software centres list: one valid component per dialog
# that launches its desktop entry, and a scalable icon of the same picture
# as the 256-pixel one.
got=$(appstreamcli validate-tree --pedantic --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $got"
for entry in quenlar tessaloom; do
  metainfo=$root/usr/share/metainfo/invalid.quenlar.$entry.metainfo.xml
  if [[ ! -f $metainfo ]]; then
    fail "no AppStream file for $entry"
    continue
  fi
  got=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate $entry: $got"
  grep -E "^[EW]: " <<<"$got" && fail "appstreamcli validate $entry warns"
  grep -qF "<launchable type=\"desktop-id\">$entry.desktop</launchable>" "$metainfo" ||
    fail "the AppStream file of $entry does not launch $entry.desktop"
  grep -qF "<release version=\"$version\" date=\"$release_date\"/>" "$metainfo" ||
    fail "the AppStream file of $entry does not name release $version of $release_date"
  svg=$root/usr/share/icons/hicolor/scalable/apps/$entry.svg
  if ! rsvg-convert -w 256 -h 256 "$svg" -o "$work/$entry-svg.png" 2>"$work/rsvg.log"; then
    fail "the scalable $entry icon does not render: $(cat "$work/rsvg.log")"
    continue
  fi
  rmse=$(compare -metric RMSE "$work/$entry-svg.png" "$root/usr/share/icons/hicolor/256x256/apps/$entry.png" null: 2>&1 |
    sed -n 's/.*(\(.*\))$/\1/p')
  awk -v e="$rmse" 'BEGIN { exit !(e != "" && e < 0.05) }' ||
    fail "the scalable $entry icon is not the 256-pixel one's picture (RMSE ${rmse:-unknown})"
done
grep -qxF "Exec=quenlar %f" "$root/usr/share/applications/quenlar.desktop" || fail "quenlar.desktop does not take a file"
grep -qE "^MimeType=(.*;)?text/plain;" "$root/usr/share/applications/quenlar.desktop" ||
  fail "quenlar.desktop has no text/plain"

if [[ $installed -eq 1 ]]; then
  if ! dpkg -r quenlar >"$out/dpkg-remove.log" 2>&1; then
    cat "$out/dpkg-remove.log"
    fail "dpkg -r quenlar"
  fi
  installed=0
  left=()
  while IFS= read -r path; do
    [[ -f $path || -L $path ]] && left+=("$path")
  done <<<"$files"
  [[ ${#left[@]} -eq 0 ]] || fail "dpkg -r left ${left[*]}"
  dpkg-query -W -f='${Status}' quenlar 2>/dev/null | grep -q "installed" && fail "quenlar still installed after dpkg -r"
else
  echo "package: dpkg -i and dpkg -r not tried (see above)"
fi

# --- a bare Debian 12 install, as a shop's IT person makes one: a minimal
# root (mmdebstrap, cached in build/), then apt-get install
# --no-install-recommends of the .deb, which has to bring all it needs.
bare_install() {
  local cache=$top/build/bare-root/bookworm.tar bare=$work/bare name
  name=$(basename "$deb")
  if [[ ! -s $cache ]]; then
    mkdir -p "$(dirname "$cache")"
    # (mmdebstrap tells a tarball from a folder by the name's ending.)
    if ! mmdebstrap --variant=apt --mode=root bookworm "${cache%.tar}.part.tar" >"$out/mmdebstrap.log" 2>&1; then
      fail "mmdebstrap could not make a Debian 12 root (see $out/mmdebstrap.log)"
      return
    fi
    mv "${cache%.tar}.part.tar" "$cache"
  fi
  mkdir -p "$bare"
  tar -xf "$cache" -C "$bare" || { fail "cannot unpack the Debian 12 root $cache"; return; }
  cp "$deb" "$bare/tmp/$name"
  if ! { chroot "$bare" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive chroot "$bare" apt-get install -y -qq --no-install-recommends "/tmp/$name"; } \
    >"$out/bare-install.log" 2>&1; then
    tail -5 "$out/bare-install.log"
    fail "apt-get install --no-install-recommends ./$name in a bare Debian 12 root (see $out/bare-install.log)"
    return
  fi
  got=$(chroot "$bare" quenlar-cli --version 2>&1)
  [[ $got == "quenlar-cli $version" ]] || fail "quenlar-cli in the bare root: $got"

  # The dialog's labels are Chinese: the font that fontconfig, as the
  # installed Qt reads it, picks for them must hold every one of their
  # characters, or each label is boxes. (fc-match and fc-list are this
  # machine's, run on the root's own library and fonts.)
  local chars font
  chars=$(python3 -c 'import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print(" ".join(sorted({"%x" % ord(c) for s in re.findall(r"\"([^\"]*)\"", text) for c in s if ord(c) > 0x2000})))' \
    "$top/loader/ui/win32/quenlar.rc")
  cp "$(command -v fc-match)" "$(command -v fc-list)" "$bare/tmp/"
  font=$(chroot "$bare" /tmp/fc-match -f '%{family[0]}' "sans-serif:charset=$chars" 2>&1)
  if [[ -z $chars ]] || ! chroot "$bare" /tmp/fc-list -f '%{family[0]}\n' ":charset=$chars" | grep -xF "$font" >/dev/null; then
    fail "the bare install draws the Chinese labels ($(wc -w <<<"$chars") characters) with $font, which lacks them"
  fi

  # The postinst with scanners attached: the root's /sys is a plain folder
  # here, so it gets a USB bus of four devices, two of them scanners, and a
  # udevadm that notes how it is called.
  local sys=$bare/sys/bus/usb/devices
  mkdir -p "$bare/usr/local/sbin"
  printf '#!/bin/sh\necho "$*" >>/tmp/udevadm.log\n' >"$bare/usr/local/sbin/udevadm"
  chmod +x "$bare/usr/local/sbin/udevadm"
  for device in 1-1:0581:0110 1-2:0581:9999 1-3:0581:020c 2-1:046d:c52b; do
    IFS=: read -r port vendor product <<<"$device"
    mkdir -p "$sys/$port" "$sys/$port:1.0"
    echo "$vendor" >"$sys/$port/idVendor"
    echo "$product" >"$sys/$port/idProduct"
  done
  local path=PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  chroot "$bare" env "$path" /var/lib/dpkg/info/quenlar.postinst configure || fail "the postinst failed"
  got=$(cat "$bare/tmp/udevadm.log" 2>/dev/null)
  local want="control --reload-rules
trigger --action=change --subsystem-match=hidraw --parent-match=/sys/bus/usb/devices/1-1
trigger --action=change --subsystem-match=hidraw --parent-match=/sys/bus/usb/devices/1-3"
  [[ $got == "$want" ]] || fail "the postinst called udevadm so: '$got'; not so: '$want'"
  rm -f "$bare/tmp/udevadm.log"
  chroot "$bare" env "$path" dpkg -r quenlar >"$out/bare-remove.log" 2>&1 || fail "dpkg -r quenlar in the bare root"
  got=$(cat "$bare/tmp/udevadm.log" 2>/dev/null)
  [[ $got == "control --reload-rules" ]] || fail "the postrm called udevadm so: '$got'"
}
if [[ $(id -u) -eq 0 ]]; then
  bare_install
else
  echo "package: the bare Debian 12 install needs root; not tried"
fi

# --- the zip
echo "contents of $(basename "$zip"):"
unzip -l "$zip" | tee "$out/zip-contents.txt"
names=$(unzip -Z1 "$zip")
folder=$(basename "$zip" .zip)
for name in Quenlar.exe Tessaloom.exe quenlar-cli.exe tessaloom-cli.exe README.txt LICENSE.txt NEWS.txt \
  examples/price-list.txt; do
  grep -qxF "$folder/$name" <<<"$names" || fail "the zip lacks $folder/$name"
done
unzip -q "$zip" -d "$work/zip"
for exe in "$work/zip/$folder"/*.exe; do
  grep -qE '\.debug_|\.stab' <<<"$(x86_64-w64-mingw32-objdump -h "$exe")" && fail "$(basename "$exe") is not stripped"
done
# The README, the licence and the release notes (NEWS) as Notepad shows
# them: the repository's texts with CR LF line ends.
for pair in README.md:README.txt LICENSE:LICENSE.txt NEWS:NEWS.txt; do
  text=$work/zip/$folder/${pair#*:}
  [[ -f $text ]] || continue
  [[ $(grep -c $'\r$' "$text") -eq $(wc -l <"$text") ]] || fail "${pair#*:} has lines without CR LF"
  tr -d '\r' <"$text" | cmp -s - "$top/${pair%:*}" || fail "${pair#*:} is not the repository's ${pair%:*}"
done
# What Explorer shows of each program: the command-line tools carry the
# project's version, their product and the copyright, a manifest (UTF-8 as
# the ANSI code page, long paths) and their dialog program's icon; the
# clock tool's dialog keeps a version of its own.
for exe in Quenlar.exe Tessaloom.exe quenlar-cli.exe tessaloom-cli.exe; do
  resources=$(python3 "$top/tests/package/pe_resources.py" "$work/zip/$folder/$exe" 2>&1) ||
    { fail "the resources of $exe: $resources"; continue; }
  file_version=$version.0
  [[ $exe == Tessaloom.exe ]] && file_version=1.0.0.1
  case $exe in
    Quenlar.exe | quenlar-cli.exe) product=Quenlar ;;
    *) product=Tessaloom ;;
  esac
  for want in "version fixed $file_version $file_version" "version FileVersion $file_version" \
    "version ProductVersion $file_version" "version ProductName $product" \
    "version LegalCopyright Copyright (c) 2026 The Quenlar developers; MIT License" \
    "version OriginalFilename $exe" "icon 13"; do
    grep -qxF "$want" <<<"$resources" || fail "$exe lacks '$want' in its resources"
  done
  if [[ $exe == *-cli.exe ]]; then
    for want in "manifest activeCodePage UTF-8" "manifest longPathAware true"; do
      grep -qxF "$want" <<<"$resources" || fail "$exe lacks '$want' in its manifest"
    done
  fi
done

# --- the Windows console. The zip unpacked into a folder with a Chinese
# name and a space in a fresh wine prefix, quenlar-cli.exe runs in a real
# console (wine on a pseudo-terminal draws its console there, under cmd as
# alone) and into a pipe: the log's Chinese comes out as its characters.
console_test() {
  local prefix=$work/wine folder_name="扫描器 工具" screen runner=$work/run-in-console.sh
  # wine turns a Unix path into Windows text by the locale: a Chinese folder
  # needs a UTF-8 one, as its user has (CI runs in the C locale).
  local -x LC_ALL=C.UTF-8
  export WINEPREFIX=$prefix WINEDEBUG=-all
  if ! { wineboot --init && wineserver -w; } >"$out/wineboot.log" 2>&1; then
    fail "wineboot --init (see $out/wineboot.log)"
    return
  fi
  cp -r "$work/zip/$folder" "$prefix/drive_c/$folder_name"
  local list="C:\\$folder_name\\examples\\price-list.txt"
  # Run from the folder (wine takes the Unix working folder as the Windows
  # one), as one does in cmd, which needs no quoting of the path then.
  for how in alone cmd; do
    printf 'cd "%s" && exec wine %s quenlar-cli.exe convert "examples\\price-list.txt" -o "C:\\image.bin"\n' \
      "$prefix/drive_c/$folder_name" "$([[ $how == cmd ]] && echo "cmd /c")" >"$runner"
    rm -f "$work/console.typescript"
    timeout 60 script -qec "bash $runner" "$work/console.typescript" >/dev/null 2>&1 </dev/null
    # The screen as the terminal shows it: no cursor commands, no CRs.
    screen=$(sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.typescript" 2>/dev/null | tr -d '\r')
    grep -qxF "有400条" <<<"$screen" && grep -qxF "转换完成!" <<<"$screen" ||
      fail "quenlar-cli.exe in a console ($how) shows: $(grep -v '^Script ' <<<"$screen" | head -3 | tr '\n' '|')"
  done
  got=$(wine "$prefix/drive_c/$folder_name/quenlar-cli.exe" convert "$list" -o 'C:\image.bin' 2>&1 | tr -d '\r')
  grep -qxF "[log] 有400条" <<<"$got" || fail "quenlar-cli.exe into a pipe printed: $(head -3 <<<"$got" | tr '\n' '|')"
  wineserver -k >/dev/null 2>&1
  unset WINEPREFIX
}
console_test
# Every text the tools print goes through cli/text_out.cpp: a printf of
# their own would split the characters on a console again.
direct=$(grep -nE 'std::(printf|fprintf|fputs|fputc|puts|putchar|fwrite)\(|std::cout' "$top"/cli/*.cpp "$top"/cli/*.h |
  grep -vE '/cli/(text_out\.cpp|usage_docs\.cpp|utf8_args\.h):')
[[ -z $direct ]] || fail "cli/ prints past WriteText: $direct"

echo "package sizes:"
(cd "$packages" && ls -l -- *.deb *.zip | awk '{printf "  %10d  %s\n", $5, $NF}')
(cd "$work/zip/$folder" && ls -l -- *.exe | awk '{printf "  %10d  %s\n", $5, $NF}')
if [[ $failures -ne 0 ]]; then
  echo "package: FAILED: $failures check(s)"
  exit 1
fi
if [[ $install -eq 1 ]]; then
  echo "package: passed"
else
  echo "package: passed, the .deb unpacked only (dpkg -i and dpkg -r not tried)"
fi
