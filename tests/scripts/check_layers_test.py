#!/usr/bin/env python3
"""Tests of scripts/check_layers.py: a copy of the tree with one include
planted that runs up the layers must fail on that line, and small trees
with a table of their own show each rule of the check."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(TOP, "scripts", "check_layers.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_layers  # noqa: E402


def run(root, layers=None):
    command = [sys.executable, SCRIPT, "--root", root]
    if layers:
        command += ["--layers", layers]
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode, done.stdout


class PlantedInTheTree(unittest.TestCase):
    """The real table over a copy of the real tree."""

    def setUp(self):
        self.copy = tempfile.mkdtemp(prefix="layers-tree-")
        self.addCleanup(shutil.rmtree, self.copy)
        for path in check_layers.source_files(TOP):
            os.makedirs(os.path.join(self.copy, os.path.dirname(path)), exist_ok=True)
            shutil.copyfile(os.path.join(TOP, path), os.path.join(self.copy, path))

    def plant(self, path, include):
        full = os.path.join(self.copy, path)
        with open(full, encoding="utf-8") as source:
            lines = source.readlines()
        lines.insert(1, f'#include "{include}"\n')
        with open(full, "w", encoding="utf-8") as source:
            source.writelines(lines)

    def test_the_copy_as_it_is_passes(self):
        status, out = run(self.copy)
        self.assertEqual(status, 0, out)
        self.assertIn("each within its entry or down the layers", out)

    def test_an_include_up_the_layers_fails_on_its_line(self):
        cases = [
            ("link/scanner_link.cpp", "cli/cli_window.h", "cli is a layer above link"),
            ("format/crc16.h", "link/scanner_link.h", "link is a layer above format"),
            ("loader/flash/download.cpp", "loader/convert/load_job.h",
             "loader/convert is a layer above loader/flash"),
            ("app/job_thread.cpp", "app/qt/dialog_program.h", "app/qt is a layer above app"),
            ("link/text_command.cpp", "link/platform/hidraw_platform.h",
             "link/platform is a layer above link"),
            ("clock/set_time.cpp", "loader/flash/flash_commands.h",
             "loader/flash is a neighbour of clock on its layer"),
            ("sim/virtual_scanner.cpp", "tests/support/temp_file.h", "outside the layers"),
        ]
        for path, include, why in cases:
            with self.subTest(path=path, include=include):
                self.assertTrue(os.path.exists(os.path.join(self.copy, path)),
                                f"{path} has moved: plant the include into another file")
                self.plant(path, include)
                status, out = run(self.copy)
                self.assertEqual(status, 1, out)
                self.assertIn(f"{path}:2: includes {include}", out)
                self.assertIn(why, out)
                self.setUp()  # a fresh copy for the next case

    def test_a_folder_the_table_does_not_know_fails(self):
        os.makedirs(os.path.join(self.copy, "loader/extra"))
        with open(os.path.join(self.copy, "loader/extra/new.cpp"), "w") as source:
            source.write('#include "format/crc16.h"\n')
        status, out = run(self.copy)
        self.assertEqual(status, 1)
        self.assertIn("loader/extra/new.cpp: in no layer", out)


class SmallTree(unittest.TestCase):
    """Each rule on a tree of a few files and a table of its own."""

    TABLE = textwrap.dedent("""\
        # bottom first
        base
        mid  side
        top
        mid/special.*
        outside: tests
        """)

    def tree(self, files, table=TABLE):
        root = tempfile.mkdtemp(prefix="layers-small-")
        self.addCleanup(shutil.rmtree, root)
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as source:
                source.write(text)
        layers = os.path.join(root, "layers.txt")
        with open(layers, "w") as source:
            source.write(table)
        return run(root, layers)

    FILES = {
        "base/a.h": "#pragma once\n",
        "mid/b.h": '#include "base/a.h"\n',
        "mid/b.cpp": '#include "mid/b.h"\n#include "b.h"\n#include <vector>\n',
        "mid/special.h": '#include "mid/b.h"\n#include "side/c.h"\n#include "top/d.cpp"\n',
        "side/c.h": '#include "base/a.h"\n',
        "top/d.cpp": '#include "mid/b.h"\n#include "side/c.h"\n',
        "tests/t.cpp": '#include "top/d.cpp"\n#include "mid/special.h"\n',
    }

    def test_own_entry_and_lower_layers_pass(self):
        status, out = self.tree(self.FILES)
        self.assertEqual(status, 0, out)

    def test_each_wrong_include_fails_with_its_reason(self):
        cases = [
            ("base/a.h", '#include "mid/b.h"\n', "base/a.h:2: includes mid/b.h: mid is a layer above base"),
            ("mid/b.cpp", '#include "side/c.h"\n', "side is a neighbour of mid on its layer"),
            ("mid/b.cpp", '#include "mid/special.h"\n', "mid/special.* is a layer above mid"),
            ("mid/b.cpp", '#include "../top/d.cpp"\n', "includes ../top/d.cpp: top is a layer above mid"),
            ("mid/b.cpp", '#include "tests/t.cpp"\n', "which is outside the layers"),
            ("mid/b.cpp", '#include "nowhere/x.h"\n', "includes nowhere/x.h, which is in no layer"),
            ("side/c.h", '  #  include "top/d.cpp"\n', "top is a layer above side"),
        ]
        for path, line, why in cases:
            with self.subTest(path=path, line=line):
                files = dict(self.FILES)
                files[path] = files[path] + line
                status, out = self.tree(files)
                self.assertEqual(status, 1, out)
                self.assertIn(why, out)

    def test_what_is_not_an_include_of_the_tree_is_not_judged(self):
        files = dict(self.FILES)
        # a header the build writes, a system header, and a commented line
        files["base/a.h"] += '#include "version.h"\n#include <top/d.h>\n// #include "top/d.cpp"\n'
        self.assertEqual(self.tree(files)[0], 0)

    def test_the_table_must_know_every_folder_and_name_only_what_is_there(self):
        files = dict(self.FILES)
        files["lost/e.cpp"] = "\n"
        status, out = self.tree(files)
        self.assertEqual(status, 1)
        self.assertIn("lost/e.cpp: in no layer", out)

        status, out = self.tree(self.FILES, self.TABLE.replace("side\n", "side  gone\n"))
        self.assertEqual(status, 1)
        self.assertIn("layer table: gone names no file", out)

    def test_a_table_that_lists_an_entry_twice_is_refused(self):
        status, _ = self.tree(self.FILES, self.TABLE + "base\n")
        self.assertEqual(status, 2)

    def test_build_trees_and_hidden_folders_are_passed_over(self):
        files = dict(self.FILES)
        files["build/CMakeCache.txt"] = "\n"
        files["build/include/base/a.h"] = '#include "top/d.cpp"\n'
        files[".git/x.h"] = '#include "top/d.cpp"\n'
        self.assertEqual(self.tree(files)[0], 0)


if __name__ == "__main__":
    unittest.main()
