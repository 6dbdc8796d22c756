#!/usr/bin/env bash
# The inspector as a program under wine: its UTF-8 lines come back intact
# through a pipe, here for the compiled template of Quenlar.exe.
#   inspector_output_test.sh INSPECTOR_EXE QUENLAR_EXE
set -uo pipefail
run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../wine" && pwd)/run.sh"
got=$("$run" "$1" template "$2")
status=$?
want=(
  'dialog 102 language=0x00000804 at 0,0 size 270x273 style=0x90C800C8 exstyle=0x00040000 caption="Quenlar" font=9,"MS Shell Dlg"'
  '  id=-1 class=#130 at 17,21 size 37x8 style=0x50020002 text="文件："'
  '  id=1017 class=#128 at 15,252 size 56x14 style=0x40010000 text="删除已加载数据"'
  '  id=1020 class=#128 at 26,41 size 93x10 style=0x50010003 text="检测条码是否为13位条码"'
)
failures=0
[[ $status -eq 0 ]] || { echo "FAIL: exit $status"; failures=1; }
for line in "${want[@]}"; do
  grep -qxF -- "$line" <<<"$got" || { echo "FAIL: no line '$line'"; failures=1; }
done
[[ $(grep -c '^  id=' <<<"$got") -eq 12 ]] || { echo "FAIL: not 12 controls"; failures=1; }
[[ $failures -eq 0 ]] || echo "$got"
exit $failures
