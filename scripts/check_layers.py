#!/usr/bin/env python3
"""Checks that every include of the tree points down its layers.

    check_layers.py [--root DIR] [--layers FILE]

The layers are the lines of scripts/layers.txt (see there). Every C, C++ and
resource file below DIR (default: the tree this script is in) is read; build
trees (folders holding a CMakeCache.txt) and hidden folders are passed over.
A quoted include is looked up beside the including file first, then from the
top of the tree; a bare name found in neither place is a header the build
writes and is not judged.

Prints one line per include that runs up or sideways, per file that is in no
layer and per entry that names no file; exits 1 when there is any, 2 when
the table cannot be read, 0 otherwise.
"""
import argparse
import fnmatch
import os
import posixpath
import re
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class TableError(Exception):
    pass


class Layers:
    """The table: entries by layer, and the folders outside the layers."""

    def __init__(self, text, name="layers.txt"):
        self.entries = []  # (entry, layer number), in the table's order
        self.outside = []
        seen = set()
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("outside:"):
                self.outside += line[len("outside:"):].split()
                continue
            layer = len({n for _, n in self.entries})
            for entry in line.split():
                entry = entry.rstrip("/")
                if entry in seen:
                    raise TableError(f"{name}:{number}: {entry} is listed twice")
                seen.add(entry)
                self.entries.append((entry, layer))
        if not self.entries:
            raise TableError(f"{name}: no layers")

    def is_outside(self, path):
        return any(path == f or path.startswith(f + "/") for f in self.outside)

    def entry_of(self, path):
        """The entry (name, layer) that holds the file at PATH, or None.
        A pattern that matches wins over the file's folder."""
        for entry, layer in self.entries:
            if "*" in entry and fnmatch.fnmatchcase(path, entry):
                return entry, layer
        folder = posixpath.dirname(path)
        for entry, layer in self.entries:
            if "*" not in entry and entry == folder:
                return entry, layer
        return None


def source_files(root):
    """Every C, C++ and resource file below ROOT, relative, with '/'."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(
            d for d in subfolders
            if not d.startswith(".") and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def includes(root, path):
    """(line number, include as written) for each quoted include of PATH."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def resolve(root, path, written):
    """The tree path an include stands for, or None for a header the build writes."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(path), written))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if "/" in written:
        return posixpath.normpath(written)
    return None


def check(root, layers):
    """The problems of the tree at ROOT, as lines, and the counts read."""
    problems = []
    used = set()
    files = source_files(root)
    checked = 0
    for path in files:
        if layers.is_outside(path):
            continue
        own = layers.entry_of(path)
        if own is None:
            problems.append(f"{path}: in no layer (add its folder to the layer table)")
            continue
        used.add(own[0])
        for number, written in includes(root, path):
            target = resolve(root, path, written)
            if target is None:
                continue
            checked += 1
            where = f"{path}:{number}: includes {written}"
            if layers.is_outside(target):
                problems.append(f"{where}, which is outside the layers")
                continue
            theirs = layers.entry_of(target)
            if theirs is None:
                problems.append(f"{where}, which is in no layer")
            elif theirs[0] == own[0] or theirs[1] < own[1]:
                continue
            elif theirs[1] == own[1]:
                problems.append(f"{where}: {theirs[0]} is a neighbour of {own[0]} on its layer")
            else:
                problems.append(f"{where}: {theirs[0]} is a layer above {own[0]}")
    for entry, _ in layers.entries:
        if entry not in used:
            problems.append(f"layer table: {entry} names no file")
    return problems, len(files), checked


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks that every include points down the layers.")
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--layers", default=os.path.join(here, "layers.txt"))
    args = parser.parse_args(argv)
    try:
        with open(args.layers, encoding="utf-8") as table:
            layers = Layers(table.read(), args.layers)
    except (OSError, TableError) as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    problems, files, checked = check(args.root, layers)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} problems in {files} files", file=sys.stderr)
        return 1
    print(f"check_layers: {files} files, {checked} includes, each within its entry or down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
