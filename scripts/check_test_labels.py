#!/usr/bin/env python3
"""Checks that every test of a build tree says which layer it tests.

    check_test_labels.py --build DIR [--ctest CTEST] [--layers FILE]
    check_test_labels.py --json FILE [--layers FILE]

Each test must carry a CTest label that names a folder of the layer table
(scripts/layers.txt) or one of its folders outside the layers, so that
`ctest -L '^link$'` runs the tests of one layer and a test with no label,
or with the name of a folder that is not in the table, is found here. Other
labels (wine, wine-gui) may stand beside it. The tests are read from
`ctest --show-only=json-v1` over DIR, or from FILE holding that output.

Prints one line per test without a layer label; exits 1 when there is any,
2 when the table or the list cannot be read, 0 otherwise.
"""
import argparse
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import Layers, TableError  # noqa: E402


def layer_labels(layers):
    """The labels that name a layer: the table's folders and outside folders."""
    return {entry for entry, _ in layers.entries if "*" not in entry} | set(layers.outside)


def labels_of(test):
    for prop in test.get("properties", []):
        if prop.get("name") == "LABELS":
            return list(prop.get("value", []))
    return []


def check(tests, layers):
    known = layer_labels(layers)
    problems = []
    for test in tests:
        labels = labels_of(test)
        if not any(label in known for label in labels):
            shown = ", ".join(labels) if labels else "none"
            problems.append(f"{test.get('name', '?')}: no label names a layer (labels: {shown})")
    return problems


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks that every test is labelled by its layer.")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--build")
    source.add_argument("--json")
    parser.add_argument("--ctest", default="ctest")
    parser.add_argument("--layers", default=os.path.join(here, "layers.txt"))
    args = parser.parse_args(argv)
    try:
        with open(args.layers, encoding="utf-8") as table:
            layers = Layers(table.read(), args.layers)
        if args.json:
            with open(args.json, encoding="utf-8") as listing:
                text = listing.read()
        else:
            text = subprocess.run([args.ctest, "--show-only=json-v1", "--test-dir", args.build],
                                  capture_output=True, text=True, check=True).stdout
        tests = json.loads(text)["tests"]
    except (OSError, TableError, ValueError, KeyError, subprocess.CalledProcessError) as error:
        print(f"check_test_labels: {error}", file=sys.stderr)
        return 2
    if not tests:
        print("check_test_labels: ctest lists no tests in that build", file=sys.stderr)
        return 2
    problems = check(tests, layers)
    for problem in problems:
        print(problem)
    if problems:
        print("check_test_labels: some tests have no layer label", file=sys.stderr)
        return 1
    print("check_test_labels: every test is labelled by the layer it tests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
