#!/usr/bin/env python3
"""--json as a script reads it: every line of standard output is one JSON
object (Python's json, strict), each says what the same run's line mode says,
the last one is the exit status, and no text from outside can break an
object or a line.
    json_test.py BIN_DIR EXAMPLES_DIR"""
import json
import os
import subprocess
import sys
import tempfile

# The kinds whose objects print as their text alone in line mode.
UNTAGGED = {"info", "interface", "database", "image", "flash", "lookup"}


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    return done.returncode, done.stdout


def as_line(event):
    """The line-mode line that a JSON object stands for."""
    kind = event["kind"]
    if kind == "progress":
        line = f"[progress] {event['percent']}%"
    elif kind == "status":
        line = f"[status] {event['status']}"
    elif kind == "error":
        line = f"[error] {event['keyword']}"
    elif kind in UNTAGGED:
        line = event["text"]
    else:
        line = f"[{kind}] {event['text']}"
    return f"[{event['port']}] {line}" if "port" in event else line


def by_port(lines):
    """The lines grouped by the "[PORT] " in front of them, each group in order."""
    groups = {}
    for line in lines:
        port = line.split("] ", 1)[0] + "]" if line.startswith("[v") else ""
        groups.setdefault(port, []).append(line)
    return [line for port in sorted(groups) for line in groups[port]]


def check(name, command, want_exit, faults, expect=()):
    """Runs command with --json and without; the faults found."""
    code, out = run(command + ["--json"])
    line_code, line_out = run(command)
    lines = out.split(b"\n")
    if lines[-1] != b"":
        faults.append(f"{name}: output does not end with a line end")
    events = []
    for raw in lines[:-1]:
        try:
            event = json.loads(raw.decode("utf-8"))  # strict: no raw control character
        except (UnicodeDecodeError, ValueError) as error:
            faults.append(f"{name}: not a JSON object: {raw[:120]!r}: {error}")
            return []
        if not isinstance(event, dict) or not isinstance(event.get("kind"), str):
            faults.append(f"{name}: no kind: {raw[:120]!r}")
            return []
        events.append(event)
    if "\u2028".encode() in out or "\u2029".encode() in out:
        faults.append(f"{name}: a raw U+2028/U+2029 in the output")
    if code != want_exit or line_code != want_exit:
        faults.append(f"{name}: exit {code} with --json, {line_code} without, wanted {want_exit}")
    if not events or events[-1] != {"kind": "exit", "exit": code} and events[-1].get("kind") != "exit":
        faults.append(f"{name}: the last object is not the exit: {events[-1:]!r}")
        return events
    if events[-1]["exit"] != code:
        faults.append(f"{name}: exit object says {events[-1]['exit']}, the program {code}")
    shown = [as_line(event) for event in events[:-1]]
    wanted = line_out.decode("utf-8").split("\n")[:-1]
    if any("port" in event for event in events):
        # Jobs on several scanners run at once: each scanner's lines in
        # order, and the others in theirs.
        shown, wanted = by_port(shown), by_port(wanted)
    if shown != wanted:
        for i, (a, b) in enumerate(zip(shown, wanted + [""] * len(shown))):
            if a != b:
                faults.append(f"{name}: object {i} says {a!r}, line mode {b!r}")
                break
    for field, value in expect:
        if not any(event.get(k) == v for event in events for k, v in [(field, value)]):
            faults.append(f"{name}: no object with {field}={value!r}")
    return events


def main():
    bin_dir, examples = sys.argv[1], sys.argv[2]
    q = os.path.join(bin_dir, "quenlar-cli")
    t = os.path.join(bin_dir, "tessaloom-cli")
    listing = os.path.join(examples, "price-list.txt")
    work = tempfile.mkdtemp()
    faults = []

    events = check("load", [q, "load", listing, "--virtual=loading"], 0, faults, [("status", "done")])
    percents = [e["percent"] for e in events if e["kind"] == "progress"]
    if not percents or percents != sorted(percents) or percents[-1] != 100 or not all(
            isinstance(p, int) for p in percents):
        faults.append(f"load: percentages {percents[:3]}...{percents[-3:]}")

    # A read-back that differs: the keyword with its text, the address as a number.
    events = check("corrupt", [q, "load", listing, "--virtual=loading,corrupt-after=30"], 1, faults,
                   [("keyword", "verify-failed"), ("status", "failed")])
    verify = [e for e in events if e["kind"] == "verify"]
    if len(verify) != 1 or not isinstance(verify[0].get("address"), int) or \
            f"0x{verify[0]['address']:06X}" not in verify[0]["text"]:
        faults.append(f"corrupt: verify objects {verify!r}")
    errors = [e for e in events if e["kind"] == "error"]
    if errors != [{"kind": "error", "text": "校验失败!", "keyword": "verify-failed"}]:
        faults.append(f"corrupt: error objects {errors!r}")

    check("erase fails", [q, "erase", "--virtual=loading,mute-after=0"], 1, faults, [("keyword", "erase-failed")])
    check("convert", [q, "convert", listing, "-o", os.path.join(work, "image.bin")], 0, faults)
    check("bad list", [q, "convert", os.path.join(examples, "bad", "duplicate.txt")], 1, faults,
          [("keyword", "duplicate")])
    check("inspect", [q, "inspect", os.path.join(work, "image.bin"), "6950740943218", "0000000000000"], 1,
          faults, [("kind", "lookup"), ("kind", "database")])
    check("save", [q, "save", "-o", os.path.join(work, "saved.bin"), "--virtual=loading"], 1, faults,
          [("keyword", "no-database")])
    check("verify", [q, "verify", listing, "--virtual=loading"], 1, faults, [("keyword", "differs")])
    check("devices", [q, "devices", "--virtual=count=2"], 0, faults, [("kind", "scanner")])
    check("trace", [q, "erase", "--virtual=loading", "--trace"], 0, faults, [("kind", "out"), ("kind", "in")])
    check("all", [q, "load", listing, "--all", "--virtual=count=3"], 0, faults, [("port", "v3"), ("kind", "all")])
    check("clock", [t, "--virtual=clock=2024-03-05T14:07:09"], 0, faults, [("text", "2024-03-05T14:07:09")])
    check("usage", [q, "convert", "--bogus"], 2, faults, [("text", "unknown option --bogus")])

    # Texts from outside: quotes, backslashes, control characters, line
    # separators and bytes that are not UTF-8, in a path and in a barcode.
    hostile = os.path.join(work, 'a"b\\c\n\r\x1b]0;x\x07\u2028\u2029\u0085.txt').encode() + b"\xff"
    check("hostile path", [q, "inspect", hostile], 1, faults)
    check("hostile barcode", [q, "inspect", os.path.join(work, "image.bin"), b'6"\\\n\xe2\x80\xa8\xff'], 1, faults,
          [("kind", "lookup")])

    for fault in faults:
        print("FAIL:", fault)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


sys.exit(main())
