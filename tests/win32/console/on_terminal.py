#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal and exits with its exit status.

Wine gives a console program a console only when it starts on a terminal;
ctest's pipes are not one.
    on_terminal.py COMMAND [ARGS...]
"""
import os
import pty
import sys


def main():
    return os.waitstatus_to_exitcode(pty.spawn(sys.argv[1:]))


if __name__ == "__main__":
    sys.exit(main())
