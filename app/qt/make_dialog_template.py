#!/usr/bin/env python3
"""Writes a dialog of a resource script as a Qt dialog template:

    make_dialog_template.py RC DIALOG NAME OUT [INCLUDE...]

reads the DIALOG or DIALOGEX resource named DIALOG (its symbol, as in
IDD_QUENLAR_DIALOG) from the resource script RC and writes OUT, a C++ file
that includes each INCLUDE and defines `const DialogTemplate NAME`: the
caption, size, font size and every control in the script's order.

IDs, places and styles are written as the script spells them, so their
values come from the same headers the resource compiler reads (resource.h,
dialog_template.h for the style names); each control's style starts from
what the resource compiler gives its kind. A statement, an option or a
control this script does not know stops it with an error rather than leave
a control out of the Qt dialog.
"""
import re
import sys

# Each control statement: its window class, whether it starts with a text,
# and the styles the resource compiler gives it besides WS_CHILD | WS_VISIBLE.
KINDS = {
    "LTEXT": ("STATIC", True, ["SS_LEFT", "WS_GROUP"]),
    "RTEXT": ("STATIC", True, ["SS_RIGHT", "WS_GROUP"]),
    "CTEXT": ("STATIC", True, ["SS_CENTER", "WS_GROUP"]),
    "EDITTEXT": ("EDIT", False, ["ES_LEFT", "WS_BORDER", "WS_TABSTOP"]),
    "PUSHBUTTON": ("BUTTON", True, ["BS_PUSHBUTTON", "WS_TABSTOP"]),
    "DEFPUSHBUTTON": ("BUTTON", True, ["BS_DEFPUSHBUTTON", "WS_TABSTOP"]),
    "CHECKBOX": ("BUTTON", True, ["BS_CHECKBOX", "WS_TABSTOP"]),
    "AUTOCHECKBOX": ("BUTTON", True, ["BS_AUTOCHECKBOX", "WS_TABSTOP"]),
}

# Statements of the dialog's head that say nothing the Qt template holds.
HEAD_IGNORED = {"STYLE", "EXSTYLE", "LANGUAGE", "CHARACTERISTICS", "VERSION"}
HEAD = HEAD_IGNORED | {"CAPTION", "FONT", "MENU", "CLASS"}

TOKEN = re.compile(r'''
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<directive>^[ \t]*\#[^\n]*)
  | (?P<string>L?"(?:[^"\n]|"")*")
  | (?P<number>-?(?:0[xX][0-9A-Fa-f]+|\d+)[lLuU]*)
  | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[,|()+\-~{}])
''', re.VERBOSE | re.DOTALL | re.MULTILINE)


class ScriptError(Exception):
    pass


def tokens(text):
    """(kind, text, line) for each token, comments and directives left out."""
    pos, line = 0, 1
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ScriptError(f"line {line}: cannot read {text[pos:pos + 20]!r}")
        kind = m.lastgroup
        if kind not in ("space", "comment", "directive"):
            yield kind, m.group(), line
        line += m.group().count("\n")
        pos = m.end()


def split_args(toks):
    """Splits a statement's tokens at the commas outside parentheses."""
    args, current, depth = [], [], 0
    for tok in toks:
        if tok[1] == "(":
            depth += 1
        elif tok[1] == ")":
            depth -= 1
        if tok[1] == "," and depth == 0:
            args.append(current)
            current = []
        else:
            current.append(tok)
    args.append(current)
    return args


def expression(arg):
    return " ".join(t[1] for t in arg)


def cpp_string(tok, line):
    if tok[0] != "string":
        raise ScriptError(f"line {line}: a text in quotes expected, found {tok[1]!r}")
    body = tok[1][1:-1] if tok[1][0] == '"' else tok[1][2:-1]
    # "" is the script's quote inside a text; its backslash escapes are C's.
    return '"' + body.replace('""', '\\"') + '"'


def style_expression(defaults, arg, line):
    """The style as C++: the kind's defaults, then the script's terms in order
    (a NOT term clears its bits from what stands before it)."""
    expr = " | ".join(["WS_CHILD", "WS_VISIBLE"] + defaults)
    terms = split_terms(arg) if arg else []
    for negated, term in terms:
        if not term:
            raise ScriptError(f"line {line}: an empty term in a style")
        text = expression(term)
        if len(term) > 1:
            text = f"({text})"
        expr = f"(({expr}) & ~{text})" if negated else f"{expr} | {text}"
    return expr


def split_terms(arg):
    terms, current = [], []
    for tok in arg + [("punct", "|", 0)]:
        if tok[1] == "|":
            negated = bool(current) and current[0][1] == "NOT"
            terms.append((negated, current[1:] if negated else current))
            current = []
        else:
            current.append(tok)
    return terms


def find_dialog(toks, name):
    for i in range(len(toks) - 1):
        if toks[i][1] == name and toks[i + 1][1] in ("DIALOG", "DIALOGEX"):
            return i
    raise ScriptError(f"no DIALOG or DIALOGEX named {name}")


def read_dialog(text, name):
    toks = list(tokens(text))
    i = find_dialog(toks, name)
    line = toks[i][2]
    # NAME DIALOGEX x, y, cx, cy [, help ID] then the head's statements.
    i += 2
    head_start = i
    while i < len(toks) and toks[i][0] != "word":
        i += 1
    rect = split_args(toks[head_start:i])
    if len(rect) < 4:
        raise ScriptError(f"line {line}: {name} wants x, y, cx, cy")
    dialog = {"cx": expression(rect[2]), "cy": expression(rect[3]), "caption": None, "font": None}

    while i < len(toks) and toks[i][1] not in ("BEGIN", "{"):
        word, wline = toks[i][1], toks[i][2]
        if word not in HEAD:
            raise ScriptError(f"line {wline}: {word} is not a statement of a dialog's head")
        j = i + 1
        while j < len(toks) and toks[j][1] not in ("BEGIN", "{") and not starts_statement(toks, j):
            j += 1
        args = split_args(toks[i + 1:j])
        if word == "CAPTION":
            dialog["caption"] = cpp_string(args[0][0], wline)
        elif word == "FONT":
            dialog["font"] = expression(args[0])
        elif word not in HEAD_IGNORED:
            raise ScriptError(f"line {wline}: {word} in the head of {name} is not carried into the Qt template")
        i = j
    if i == len(toks):
        raise ScriptError(f"line {line}: {name} has no BEGIN")
    if dialog["caption"] is None or dialog["font"] is None:
        raise ScriptError(f"line {line}: {name} wants a CAPTION and a FONT")

    i += 1
    controls = []
    while i < len(toks) and toks[i][1] not in ("END", "}"):
        word, cline = toks[i][1], toks[i][2]
        if word not in KINDS:
            raise ScriptError(f"line {cline}: {word} is not a control this script knows")
        j = i + 1
        while j < len(toks) and toks[j][1] not in KINDS and toks[j][1] not in ("END", "}"):
            j += 1
        controls.append(read_control(word, split_args(toks[i + 1:j]), cline))
        i = j
    if i == len(toks):
        raise ScriptError(f"line {line}: {name} has no END")
    dialog["controls"] = controls
    return dialog


def starts_statement(toks, j):
    """Whether the word at j begins a statement of the dialog's head: the
    first on its line, where the line before does not run on ('|', ',')."""
    before = toks[j - 1]
    return toks[j][0] == "word" and before[2] < toks[j][2] and before[1] not in ("|", ",", "NOT")


def read_control(word, args, line):
    class_name, has_text, defaults = KINDS[word]
    text = '""'
    if has_text:
        if not args or len(args[0]) != 1 or args[0][0][0] != "string":
            raise ScriptError(f"line {line}: {word} wants a text first")
        text = cpp_string(args[0][0], line)
        args = args[1:]
    if len(args) < 5:
        raise ScriptError(f"line {line}: {word} wants an ID, x, y, cx and cy")
    if len(args) > 6:
        raise ScriptError(f"line {line}: {word}'s extended style is not carried into the Qt template")
    id_, x, y, cx, cy = (expression(a) for a in args[:5])
    style = style_expression(defaults, args[5] if len(args) == 6 else [], line)
    return f'{{{id_}, "{class_name}", {text}, {x}, {y}, {cx}, {cy}, {style}}}'


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    rc, name, symbol, out = argv[1:5]
    includes = argv[5:]
    try:
        with open(rc, encoding="utf-8") as f:
            dialog = read_dialog(f.read(), name)
    except ScriptError as e:
        sys.stderr.write(f"{rc}: {e}\n")
        return 1
    lines = [f"// Written by make_dialog_template.py from {rc.rsplit('/', 1)[-1]}, dialog {name}.", ""]
    lines += [f'#include "{h}"' for h in includes]
    lines += ["", "namespace {", "", "constexpr ControlTemplate CONTROLS[] = {"]
    lines += [f"    {c}," for c in dialog["controls"]]
    lines += ["};", "", "}  // namespace", ""]
    lines.append(f"const DialogTemplate {symbol} = {{{name}, {dialog['caption']}, {dialog['cx']}, "
                 f"{dialog['cy']}, {dialog['font']}, CONTROLS}};")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
