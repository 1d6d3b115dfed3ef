#!/usr/bin/env python3
"""tdctl ls, df, os and restart against the simulator's host services, run
inside a private network namespace (scripts/netns-run): a real directory
listed through the host and on this machine, the free space and the system
the host reports, and a restart asked for with and without confirmation.

  services_cli_test.py --tdctl PROGRAM --tdhost NATIVE_TDHOST [--wine WINE_RUN]

The program runner, the Wine prefix and the helpers are cli_test.py's.
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_test as cli  # noqa: E402

HOST = cli.HOST
CONTROL_PORT = 5572


class HostServices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.listing = tempfile.mkdtemp(prefix="tdctl-listing.")
        with open(os.path.join(cls.listing, "a.nc"), "wb") as f:
            f.write(b"abc")
        os.mkdir(os.path.join(cls.listing, "sub"))
        # A host may name its files anything: clear the screen, retitle the
        # terminal, ring the bell.
        cls.hostile = "a\x1b[2J\x1b]0;owned\x07b\x9bc.nc"
        os.mkdir(os.path.join(cls.listing, "odd"))
        open(os.path.join(cls.listing, "odd", cls.hostile), "w").close()
        cls.host, cls.ready = cli.start_host(
            ["--address", HOST, "--control", f"{HOST}:{CONTROL_PORT}", "--listing", cls.listing]
        )

    @classmethod
    def tearDownClass(cls):
        cli.stop_host(cls.host, cls.ready)
        shutil.rmtree(cls.listing, ignore_errors=True)

    def control(self, line):
        answer = cli.control_line(CONTROL_PORT, line)
        self.assertTrue(answer.startswith("ok"), answer)
        return answer

    def entries(self, *args):
        rc, obj, err = cli.run_json(*args)
        self.assertEqual(rc, 0, err)
        return {e["name"]: e for e in obj["entries"]}

    def test_ls_lists_the_hosts_directory_and_this_machines(self):
        for where in ((), ("--local", cli.program_path(self.listing))):
            with self.subTest(where=where):
                rc, out, err = cli.run("--host", HOST, "ls", *where)
                self.assertEqual(rc, 0, err)
                lines = out.splitlines()
                self.assertEqual(len(lines), 5, out)
                self.assertTrue(
                    any(
                        line.startswith("file")
                        and line.split()[1] == "3"
                        and line.endswith("  a.nc")
                        for line in lines
                    ),
                    out,
                )
                self.assertTrue(
                    any(line.startswith("dir") and line.endswith("  sub") for line in lines), out
                )
                named = self.entries("--host", HOST, "ls", *where)
                self.assertEqual(set(named), {".", "..", "a.nc", "odd", "sub"})
                self.assertEqual((named["a.nc"]["type"], named["a.nc"]["size"]), ("file", 3))
                self.assertEqual(named["sub"]["type"], "dir")

    def test_ls_shows_control_characters_of_names_escaped(self):
        rc, out, err = cli.run("--host", HOST, "ls", "odd")
        self.assertEqual(rc, 0, err)
        self.assertNotRegex(out, "[\x00-\x08\x0b-\x1f\x7f\x80-\x9f]")
        self.assertIn("  a\\x1b[2J\\x1b]0;owned\\x07b\\u009bc.nc\n", out)
        # JSON carries the name as it is (its escapes are JSON's).
        self.assertIn(self.hostile, self.entries("--host", HOST, "ls", "odd"))

    def test_ls_of_a_directory_that_is_not_there_fails(self):
        for where in (("no-such",), ("--local", cli.program_path(self.listing + "/no-such"))):
            with self.subTest(where=where):
                rc, out, err = cli.run("--host", HOST, "ls", *where)
                self.assertEqual(rc, 1)
                self.assertIn("cannot be listed", cli.reason(err))

    def test_df_and_os_show_what_the_host_reports(self):
        self.control("host-free 1610612736")
        self.control("host-os 10 0 Windows")
        rc, out, err = cli.run("--host", HOST, "df")
        self.assertEqual((rc, out.strip()), (0, "NcFiles: 1.5 GiB free (1610612736 bytes)"), err)
        rc, obj, err = cli.run_json("--host", HOST, "df")
        self.assertEqual(obj["freeBytes"], "1610612736")
        rc, out, err = cli.run("--host", HOST, "os")
        self.assertEqual((rc, out.strip()), (0, "Windows 10.0"), err)
        rc, obj, err = cli.run_json("--host", HOST, "os")
        self.assertEqual((obj["name"], obj["major"], obj["minor"]), ("Windows", 10, 0))

    def test_restart_asks_first_unless_yes(self):
        self.control("reset")
        cases = (
            # (input, extra arguments, exit status, restarts the host has seen since the reset)
            ("n\n", (), 1, "count=0"),
            ("", (), 1, "count=0"),
            ("y\n", (), 0, "count=1 d=2 t=30 force=0"),
            ("", ("--yes", "--force"), 0, "count=2 d=2 t=30 force=1"),
        )
        for text, extra, status, seen in cases:
            with self.subTest(input=text, extra=extra):
                rc, out, err = cli.run(
                    "--host", HOST, "restart", "--d", "2", "--t", "30", *extra, input=text
                )
                self.assertEqual(rc, status, out + err)
                self.assertIn(seen, self.control("host-restarts"))
        rc, out, err = cli.run("--host", HOST, "restart", "--d", "2")
        self.assertEqual(rc, 2)
        self.assertIn("--t N", cli.reason(err))
        rc, obj, err = cli.run_json("--host", HOST, "restart", "--d", "1", "--t", "5", "--yes")
        self.assertEqual((rc, obj["parameters"], obj["ok"]), (0, "/D1 /T5 /C", True))


if __name__ == "__main__":
    sys.exit(cli.main(__doc__))
