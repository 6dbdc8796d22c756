#!/usr/bin/env bash
# make_dialog_template.py on resource scripts it must refuse: each stops the
# build with the script's line, and writes no template, rather than leave a
# control or a setting out of the Qt dialog. Then a script with two dialogs,
# comments and a control over two lines, of which only the one asked for is
# written, control for control.
#   dialog_template_script_test.sh PYTHON SCRIPT
set -uo pipefail
python=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

head='IDD_A DIALOGEX 0, 0, 100, 50
STYLE WS_POPUP | WS_CAPTION
CAPTION "A"
FONT 9, "MS Shell Dlg", 0, 0, 0x1'

# refused NAME PATTERN RC-TEXT: exit 1, PATTERN (grep -E) in the message.
refused() {
  local name=$1 pattern=$2
  printf '%s\n' "$3" >"$work/in.rc"
  rm -f "$work/out.cpp"
  local got status
  got=$("$python" "$script" "$work/in.rc" IDD_A A_TEMPLATE "$work/out.cpp" 2>&1)
  status=$?
  if [[ $status -ne 1 ]] || ! grep -qE -- "$pattern" <<<"$got" || [[ -e "$work/out.cpp" ]]; then
    failures=$((failures + 1))
    echo "FAIL: $name (exit $status, wanted 1; wanted /$pattern/; template written: $([[ -e "$work/out.cpp" ]] && echo yes || echo no))"
    head -5 <<<"$got"
  fi
}

refused "no such dialog" "no DIALOG or DIALOGEX named IDD_A" 'IDD_B DIALOGEX 0, 0, 10, 10
CAPTION "B"
FONT 9, "x"
BEGIN
END'
refused "a general CONTROL" "line 6: CONTROL is not a control" "$head
BEGIN
    CONTROL \"\", 1, \"msctls_progress32\", 0, 1, 1, 10, 10
END"
refused "a combo box" "line 6: COMBOBOX is not a control" "$head
BEGIN
    COMBOBOX 1, 1, 1, 10, 10
END"
refused "a menu" "line 5: MENU in the head of IDD_A" "$head
MENU 7
BEGIN
END"
refused "an unknown head statement" "line 5: SHAPE is not a statement" "$head
SHAPE 7
BEGIN
END"
refused "an extended style" "line 6: PUSHBUTTON's extended style" "$head
BEGIN
    PUSHBUTTON \"x\", 1, 1, 1, 10, 10, WS_GROUP, WS_EX_CLIENTEDGE
END"
refused "a button without its text" "line 6: PUSHBUTTON wants a text first" "$head
BEGIN
    PUSHBUTTON 1, 1, 1, 10, 10
END"
refused "a missing size" "line 6: EDITTEXT wants an ID, x, y, cx and cy" "$head
BEGIN
    EDITTEXT 1, 1, 1, 10
END"
refused "no caption" "line 1: IDD_A wants a CAPTION and a FONT" 'IDD_A DIALOGEX 0, 0, 10, 10
FONT 9, "x"
BEGIN
END'
refused "no END" "IDD_A has no END" "$head
BEGIN
    LTEXT \"x\", -1, 1, 1, 10, 10"

cat >"$work/two.rc" <<'EOF'
#include "resource.h"
// IDD_A DIALOGEX in a comment is not the dialog.
IDD_AB DIALOGEX 0, 0, 10, 10
CAPTION "AB"
FONT 8, "x"
BEGIN
    LTEXT "not this one", 5, 1, 1, 1, 1
END

IDD_A DIALOG 0, 0, 100, 50
CAPTION "Say ""hi"""
FONT 9, "MS Shell Dlg"
BEGIN
    /* the edit's style runs on */
    EDITTEXT        IDC_E, 1, 2, 30, 14,
                    ES_MULTILINE | NOT WS_VISIBLE | WS_GROUP
    DEFPUSHBUTTON   "好", IDOK, 40, 2, 20, 14
END

IDD_C DIALOG 0, 0, 10, 10
CAPTION "C"
FONT 8, "x"
BEGIN
    LTEXT "nor this one", 6, 1, 1, 1, 1
END
EOF
cat >"$work/want.cpp" <<'EOF'
// Written by make_dialog_template.py from two.rc, dialog IDD_A.

#include "a.h"
#include "resource.h"

namespace {

constexpr ControlTemplate CONTROLS[] = {
    {IDC_E, "EDIT", "", 1, 2, 30, 14, ((WS_CHILD | WS_VISIBLE | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_MULTILINE) & ~WS_VISIBLE) | WS_GROUP},
    {IDOK, "BUTTON", "好", 40, 2, 20, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

}  // namespace

const DialogTemplate A_TEMPLATE = {IDD_A, "Say \"hi\"", 100, 50, 9, CONTROLS};
EOF
if ! "$python" "$script" "$work/two.rc" IDD_A A_TEMPLATE "$work/out.cpp" a.h resource.h ||
   ! diff -u "$work/want.cpp" "$work/out.cpp"; then
  failures=$((failures + 1))
  echo "FAIL: the second of three dialogs"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
