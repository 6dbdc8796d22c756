#!/usr/bin/env python3
"""The command-line tools on a terminal: a pseudo-terminal of a given width.

The progress bar must be redrawn in place (carriage returns, one line) and
never be wider than the terminal less one column, or it wraps; so must each
scanner's bar of a load --all; the clock tool says which time it set.
    terminal_test.py BIN_DIR EXAMPLES_DIR
"""
import fcntl
import os
import pty
import re
import struct
import subprocess
import sys
import termios

BAR = re.compile(r"^(?:\[([#.]+)\] )? *(\d+)%$")


def run_on_terminal(columns, command):
    """Runs command with stdout and stderr on a terminal `columns` wide; its output."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    # COLUMNS would hide a failure to ask the terminal itself.
    env = {k: v for k, v in os.environ.items() if k != "COLUMNS"}
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, env=env)
    os.close(slave)
    chunks = []
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the program has ended and closed the terminal
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(master)
    code = process.wait(timeout=60)
    return code, b"".join(chunks).decode("utf-8").replace("\r\n", "\n")


def check_bar(columns, output):
    """Faults of the progress lines in output, drawn on a terminal `columns` wide."""
    faults = []
    bars = [line for line in output.split("\n") if "\r" in line or BAR.match(line)]
    if len(bars) != 1:
        return [f"{len(bars)} progress lines, wanted one redrawn in place: {bars!r}"]
    draws = [draw.rstrip(" ") for draw in bars[0].split("\r") if draw]
    marks = min(40, columns - 8)
    last = -1
    for draw in draws:
        match = BAR.match(draw)
        if not match:
            faults.append(f"not a progress bar: {draw!r}")
            continue
        if len(draw) > columns - 1:
            faults.append(f"{len(draw)} columns wide: {draw!r}")
        percent = int(match.group(2))
        if percent < last:
            faults.append(f"went back from {last}% to {percent}%")
        last = percent
        bar = match.group(1)
        if marks < 5:
            if bar is not None:
                faults.append(f"a bar on a terminal {columns} wide: {draw!r}")
        else:
            filled = percent * marks // 100
            if bar != "#" * filled + "." * (marks - filled):
                faults.append(f"wanted {marks} marks, the first {filled} of them #: {draw!r}")
    if last != 100:
        faults.append(f"the bar ends at {last}%")
    return faults


def main():
    bin_dir, examples = sys.argv[1], sys.argv[2]
    quenlar = os.path.join(bin_dir, "quenlar-cli")
    tessaloom = os.path.join(bin_dir, "tessaloom-cli")
    failures = []
    # From too narrow for a bar, through the width where the bar starts to
    # shrink (48), to wider than the bar ever gets.
    for columns in (9, 12, 13, 30, 47, 48, 49, 80, 200):
        code, output = run_on_terminal(columns, [quenlar, "load", os.path.join(examples, "price-list.txt"),
                                                 "--virtual=loading"])
        faults = check_bar(columns, output) if code == 0 else [f"exit {code}: {output[-300:]!r}"]
        if "== done" not in output.split("\n"):
            faults.append("no '== done' line")
        failures += [f"load on a terminal {columns} wide: {fault}" for fault in faults[:3]]
        if len(faults) > 3:
            failures.append(f"load on a terminal {columns} wide: and {len(faults) - 3} more")

    # --all: a bar per scanner, redrawn by moving up over them, which only
    # works when none of them wraps.
    for columns in (16, 30, 80):
        code, output = run_on_terminal(columns, [quenlar, "load", os.path.join(examples, "price-list.txt"), "--all",
                                                 "--virtual=count=2"])
        bars = [text for text in re.split(r"\x1b\[[0-9;]*[A-Za-z]|[\r\n]", output) if re.match(r"v\d ", text)]
        faults = [] if code == 0 else [f"exit {code}: {output[-300:]!r}"]
        faults += [f"{len(bar)} columns wide: {bar!r}" for bar in bars if len(bar) > columns - 1]
        if not any(re.fullmatch(r"v2 (\[#+\] )?done", bar) for bar in bars):
            faults.append(f"no finished bar for v2 among {bars[-4:]!r}")
        failures += [f"load --all on a terminal {columns} wide: {fault}" for fault in faults[:3]]

    code, output = run_on_terminal(80, [tessaloom, "--virtual=normal,clock=2024-03-05T14:07:09"])
    if code != 0 or "clock set to 2024-03-05 14:07:09" not in output.split("\n"):
        failures.append(f"tessaloom-cli on a terminal: exit {code}, {output!r}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
