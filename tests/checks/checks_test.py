#!/usr/bin/env python3
"""The build's own checks against small trees and lists of their own: the
include checker (cmake/check_includes.py) refuses an include of a part that
is not declared and an operating-system header outside the platform seam,
and lets the rest through; the status list's reader (tools/gen/status.py)
refuses rows that would make a wrong header, and the header it writes for a
list is the checked-in one.

  checks_test.py --source TREE
"""
import argparse
import importlib
import os
import subprocess
import sys
import tempfile
import unittest

opts = None
status = None  # tools/gen/status.py of the tree under test


class IncludeChecker(unittest.TestCase):
    def check(self, files, layer, depends=()):
        """(exit status, standard error) of the checker over `files` (path in
        a tree of src/ and tools/: text), checked as part `layer`."""
        with tempfile.TemporaryDirectory() as top:
            paths = []
            for name, text in files.items():
                path = os.path.join(top, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                paths.append(path)
            for folder in ("src/platform", "src/transport", "src/api/core", "tools/common"):
                os.makedirs(os.path.join(top, folder), exist_ok=True)
            stamp = os.path.join(top, "stamp")
            p = subprocess.run(
                [
                    sys.executable,
                    os.path.join(opts.source, "cmake", "check_includes.py"),
                    "--layer",
                    layer,
                    "--depends",
                    *depends,
                    "--root",
                    os.path.join(top, "src"),
                    "--root",
                    top,
                    "--seam",
                    os.path.join(top, "src", "platform"),
                    "--stamp",
                    stamp,
                    "--",
                    *paths,
                ],
                capture_output=True,
                text=True,
                timeout=60,
            )
            self.assertEqual(p.returncode == 0, os.path.exists(stamp))
            return p.returncode, p.stderr

    def test_cases(self):
        # (file, its text, part checked, declared parts, the refusal or None)
        cases = [
            (
                "src/transport/a.cc",
                '#include "platform/socket.h"\n',
                "td_transport",
                ["td_platform"],
                None,
            ),
            (
                "src/transport/a.cc",
                '#include "api/core/library.h"\n',
                "td_transport",
                ["td_platform"],
                'includes "api/core/library.h" of td_api_core',
            ),
            (
                "src/transport/a.cc",
                "#include <winsock2.h>\n",
                "td_transport",
                [],
                "the operating system's <winsock2.h>",
            ),
            (
                "src/transport/a.cc",
                "#  include <sys/socket.h>\n",
                "td_transport",
                [],
                "the operating system's <sys/socket.h>",
            ),
            (
                "src/platform/posix/socket.cc",
                "#include <sys/socket.h>\n#include <unistd.h>\n",
                "td_platform",
                [],
                None,
            ),
            # The standard headers, intrinsics and libraries are no system's own.
            (
                "src/transport/a.cc",
                "#include <cstdio>\n#include <stdio.h>\n#include <immintrin.h>\n"
                "#include <gtest/gtest.h>\n#include <tdapi/tdapi.h>\n",
                "td_transport",
                [],
                None,
            ),
            # Public headers and generated lists are open to all.
            (
                "tools/tdctl/a.cc",
                '#include "tdapi/tdapi.h"\n#include "export_rows.inc"\n',
                "tools/tdctl",
                [],
                None,
            ),
            (
                "tools/tdctl/a.cc",
                '#include "tools/common/hex.h"\n',
                "tools/tdctl",
                ["tools/common"],
                None,
            ),
            (
                "tools/tdctl/a.cc",
                '#include "tools/tdhost/group.h"\n',
                "tools/tdctl",
                ["tools/common"],
                'includes "tools/tdhost/group.h" of tools/tdhost',
            ),
            (
                "tools/tdctl/a.cc",
                "#include <windows.h>\n",
                "tools/tdctl",
                ["td_platform"],
                "the operating system's <windows.h>",
            ),
            (
                "tools/tdctl/a.cc",
                '#include "unistd.h"\n',
                "tools/tdctl",
                ["td_platform"],
                'the operating system\'s "unistd.h"',
            ),
        ]
        for name, text, layer, depends, refusal in cases:
            with self.subTest(name=name, text=text):
                rc, err = self.check({name: text}, layer, depends)
                if refusal is None:
                    self.assertEqual((rc, err), (0, ""))
                else:
                    self.assertEqual(rc, 1)
                    self.assertIn(refusal, err)
                    self.assertIn(f"{name}:", err)
        # A quoted name is first a file beside the includer: one of the
        # tree's own that shares a system header's name is let through.
        own = {"tools/tdctl/a.cc": '#include "process.h"\n', "tools/tdctl/process.h": ""}
        self.assertEqual(self.check(own, "tools/tdctl"), (0, ""))


class StatusList(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
            f.write(text)
        try:
            return status.read_list(f.name)
        finally:
            os.remove(f.name)

    def test_rows_that_would_make_a_wrong_header_are_refused(self):
        good = "result S_OK 0 success\nresult E_FAIL 0x80004005u failed\n"
        first = "status TCP_OK 0 success | ok\n"
        cases = [
            (good + first + "status TCP_X 0x10000 too wide | x\n", "wider than 16 bits"),
            (good + first + "status TCP_X 2 x\n", "needs its words"),
            (
                good + first + "status TCP_B 8 b | b\nstatus TCP_A 4 a | a\n",
                "order of their values",
            ),
            (good + first + "status TCP_OK 1 again | again\n", "TCP_OK twice"),
            ("result S_OK 0 success\n" + first, "no result E_FAIL"),
            (good + "status TCP_X 1 x | x\n", "the first status is success"),
            (good + first + "status tcp_lower 1 x | x\n", "not 'result|status NAME VALUE"),
        ]
        for text, refusal in cases:
            with self.subTest(refusal=refusal):
                with self.assertRaises(status.ListError) as caught:
                    self.read(text)
                self.assertIn(refusal, str(caught.exception))
        results, statuses = self.read(good + first)
        self.assertEqual(
            [(r.name, r.value) for r in results], [("S_OK", 0), ("E_FAIL", -0x7FFFBFFB)]
        )
        self.assertEqual([(s.name, s.words) for s in statuses], [("TCP_OK", "ok")])

    def test_the_checked_in_header_is_the_lists(self):
        results, statuses = status.read_list(os.path.join(opts.source, "src", "api", "status.tbl"))
        with open(
            os.path.join(opts.source, "include", "tdapi", "tdapi_status.h"), encoding="utf-8"
        ) as f:
            self.assertEqual(status.header(results, statuses), f.read())
        # Every status has words of its own for tdctl.
        self.assertTrue(all(s.words for s in statuses))


def main():
    global opts, status
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--source", required=True)
    opts, rest = ap.parse_known_args()
    sys.path.insert(0, os.path.join(opts.source, "tools", "gen"))
    status = importlib.import_module("status")
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
