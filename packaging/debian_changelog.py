#!/usr/bin/env python3
"""Writes the Debian changelog of the package from NEWS:

    debian_changelog.py NEWS PACKAGE MAINTAINER OUT

NEWS holds one entry per release, newest first: a line "Quenlar VERSION,
YYYY-MM-DD", a blank line, then items that start with "- " and go on with
lines indented by two spaces. Each becomes a changelog entry of the same
version and day (at noon UTC; NEWS keeps no time of day).
"""
import datetime
import re
import sys

HEAD = re.compile(r"^Quenlar ([0-9][0-9.]*), ([0-9]{4}-[0-9]{2}-[0-9]{2})$")


def entries(text):
    """(version, date, [item lines]) per release, in the file's order."""
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.rstrip()
        head = HEAD.match(line)
        if head:
            found.append((head.group(1), datetime.date.fromisoformat(head.group(2)), []))
        elif not line:
            continue
        elif not found or not (line.startswith("- ") or line.startswith("  ")):
            raise ValueError(f"NEWS line {number}: neither a release nor an item: {line!r}")
        elif line.startswith("  ") and not found[-1][2]:
            raise ValueError(f"NEWS line {number}: goes on an item that has not started")
        else:
            found[-1][2].append(line)
    if not found:
        raise ValueError("NEWS holds no release")
    return found


def changelog(text, package, maintainer):
    out = []
    for version, date, items in entries(text):
        out.append(f"{package} ({version}) unstable; urgency=medium\n\n")
        for line in items:
            out.append(("  * " + line[2:] if line.startswith("- ") else "    " + line[2:]) + "\n")
        when = datetime.datetime.combine(date, datetime.time(12), datetime.timezone.utc)
        out.append(f"\n -- {maintainer}  {when.strftime('%a, %d %b %Y %H:%M:%S +0000')}\n\n")
    return "".join(out).rstrip("\n") + "\n"


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: debian_changelog.py NEWS PACKAGE MAINTAINER OUT")
    news, package, maintainer, out = sys.argv[1:]
    try:
        with open(news, encoding="utf-8") as f:
            text = changelog(f.read(), package, maintainer)
    except ValueError as problem:
        sys.exit(f"debian_changelog.py: {problem}")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
