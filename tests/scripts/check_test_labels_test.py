#!/usr/bin/env python3
"""Tests of scripts/check_test_labels.py on test lists written here, in the
form `ctest --show-only=json-v1` prints, against the real layer table."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(TOP, "scripts", "check_test_labels.py")


def listing(*tests):
    """A ctest listing of (name, labels or None) pairs."""
    entries = []
    for name, labels in tests:
        properties = [{"name": "WORKING_DIRECTORY", "value": "/tmp"}]
        if labels is not None:
            properties.append({"name": "LABELS", "value": labels})
        entries.append({"name": name, "command": ["/bin/true"], "properties": properties})
    return {"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": entries}


def run(data):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as out:
        out.write(data if isinstance(data, str) else json.dumps(data))
    try:
        done = subprocess.run([sys.executable, SCRIPT, "--json", out.name], capture_output=True, text=True)
    finally:
        os.unlink(out.name)
    return done.returncode, done.stdout + done.stderr


class Labels(unittest.TestCase):
    def test_a_layer_label_is_needed_beside_any_other(self):
        cases = [
            # labels, exit status
            (["link"], 0),
            (["link/platform", "wine"], 0),
            (["wine-gui", "loader/ui/win32", "clock/win32"], 0),
            (["tests"], 0),      # a folder outside the layers: the tests' own tools
            (None, 1),           # no label at all
            ([], 1),
            (["wine"], 1),       # how it runs, not what it tests
            (["jobs"], 1),       # a folder that is no layer
            (["loader"], 1),     # the parent of layers, not one of them
            (["loader/resource.*"], 1),  # a pattern of the table names files, not a layer
        ]
        for labels, status in cases:
            with self.subTest(labels=labels):
                got, out = run(listing(("Fine.One", ["sim"]), ("Under.Test", labels)))
                self.assertEqual(got, status, out)
                if status:
                    self.assertIn("Under.Test: no label names a layer", out)
                    self.assertNotIn("Fine.One", out)

    def test_every_unlabelled_test_is_named(self):
        status, out = run(listing(("A.First", None), ("B.Second", ["link"]), ("C.Third", ["wine"])))
        self.assertEqual(status, 1)
        self.assertIn("A.First: no label names a layer (labels: none)", out)
        self.assertIn("C.Third: no label names a layer (labels: wine)", out)
        self.assertNotIn("B.Second", out)

    def test_a_list_that_cannot_be_read_or_is_empty_is_no_pass(self):
        for data in ["not json", json.dumps({"kind": "ctestInfo"}), json.dumps(listing())]:
            with self.subTest(data=data):
                self.assertEqual(run(data)[0], 2)


if __name__ == "__main__":
    unittest.main()
