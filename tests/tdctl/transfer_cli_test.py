#!/usr/bin/env python3
"""tdctl upload, download and query-file against the simulator's file
service, run inside a private network namespace (scripts/netns-run): the
bytes of every file compared, results in words and as JSON, the twins
through --handle, the progress bar on a terminal (standard error) and none
elsewhere, downloads that fail or are interrupted leaving the target as it
was, and Ctrl-C during a running transfer.

  transfer_cli_test.py --tdctl PROGRAM --tdhost NATIVE_TDHOST [--wine WINE_RUN]

The program runner, the Wine prefix and the helpers are cli_test.py's.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_test as cli  # noqa: E402

HOST = cli.HOST
CONTROL_PORT = 5571
# The simulator's option naming the directory it keeps the host's files in,
# and its control lines that send and receive file bytes slowly and change
# one payload byte of the next file frame.
FILES_OPTION = "--files"
SLOW_CONTROL = "file-fault slow 200000"  # bytes per second
CORRUPT_CONTROL = "file-fault corrupt"
# The transfer connection closes after half of the payload.
CUT_CONTROL = "file-fault cut"
# The files the transfers move: empty, one short frame, exactly one stream
# buffer, and several buffers with a short tail.
SIZES = (0, 100, 204800, 1048576 + 12345)
# The width of the terminal the progress bar is drawn on.
TERMINAL_COLUMNS = 100


# Terminal control sequences: Wine's console repaints what a program writes
# with sequences of its own around every character, and moves the cursor
# right (ESC [ n C) over blanks.
CONTROL_SEQUENCE = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z])")


def screen_text(raw):
    """What a terminal shows of `raw`, its lines kept apart by the carriage
    returns and newlines: cursor moves to the right become blanks, other
    control sequences go."""

    def replace(m):
        return " " * int(m.group(1) or 1) if m.group(2) == "C" else ""

    return CONTROL_SEQUENCE.sub(replace, raw)


def payload(size):
    """Bytes that show a shifted or dropped byte wherever it happens."""
    return bytes((i * 7 + (i >> 8)) & 0xFF for i in range(size))


class FileTransfers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.mkdtemp(prefix="tdctl-host-files.")
        cls.local = tempfile.mkdtemp(prefix="tdctl-local-files.")
        cls.host, cls.ready = cli.start_host(
            ["--address", HOST, "--control", f"{HOST}:{CONTROL_PORT}", FILES_OPTION, cls.files]
        )

    @classmethod
    def tearDownClass(cls):
        cli.stop_host(cls.host, cls.ready)
        for path in (cls.files, cls.local):
            shutil.rmtree(path, ignore_errors=True)

    def control(self, line):
        return cli.control_line(CONTROL_PORT, line)

    def tearDown(self):
        self.control("clear")

    def local_file(self, name, data):
        path = os.path.join(self.local, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def host_bytes(self, name):
        with open(os.path.join(self.files, name), "rb") as f:
            return f.read()

    def test_upload_then_download_keeps_every_byte(self):
        for size in SIZES:
            with self.subTest(size=size):
                data = payload(size)
                up = self.local_file(f"up-{size}.bin", data)
                rc, out, err = cli.run("--host", HOST, "upload", up, f"file-{size}.bin")
                self.assertEqual((rc, err), (0, ""), out)
                self.assertRegex(out, rf": done, {size} bytes \(")
                self.assertNotIn("\r", out, "no progress bar when standard output is a pipe")
                self.assertEqual(self.host_bytes(f"file-{size}.bin"), data)
                down = os.path.join(self.local, f"down-{size}.bin")
                rc, out, err = cli.run("--host", HOST, "download", f"file-{size}.bin", down)
                self.assertEqual((rc, err), (0, ""), out)
                with open(down, "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_json_and_twins(self):
        data = payload(300000)
        up = self.local_file("json.bin", data)
        for extra in ((), ("--handle",)):
            with self.subTest(extra=extra):
                rc, obj, err = cli.run_json("--host", HOST, *extra, "upload", up, "json.bin")
                self.assertEqual((rc, err), (0, ""))
                self.assertEqual(
                    (obj["command"], obj["ok"], obj["result"], obj["resultText"]),
                    ("upload", True, 0, "done"),
                )
                self.assertEqual(
                    (obj["bytes"], obj["total"], obj["handle"]), (len(data), len(data), bool(extra))
                )
                self.assertGreaterEqual(obj["milliseconds"], 0)
                down = os.path.join(self.local, "json-down.bin")
                rc, obj, err = cli.run_json("--host", HOST, *extra, "download", "json.bin", down)
                self.assertEqual((rc, err, obj["result"], obj["bytes"]), (0, "", 0, len(data)))
                with open(down, "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_quiet_says_nothing_on_success(self):
        up = self.local_file("quiet.bin", payload(1000))
        self.assertEqual(cli.run("--host", HOST, "--quiet", "upload", up, "quiet.bin"), (0, "", ""))

    def leftovers(self, name):
        """The files beside `name` in the local folder that belong to it."""
        return sorted(f for f in os.listdir(self.local) if f.startswith(name))

    def test_transfers_that_do_not_start(self):
        # What is wrong on this machine is said before the host is asked.
        missing = cli.program_path(os.path.join(self.local, "no-such-file.bin"))
        folder = cli.program_path(os.path.join(self.local, "no-such-folder"))
        for args, expected in (
            (("upload", missing, "x.bin"), f"tdctl: {missing}: no such file"),
            (("upload", cli.program_path(self.local), "x.bin"), ": is a directory, not a file"),
            (
                ("download", "x.bin", folder + ("\\" if cli.opts.wine else "/") + "x.bin"),
                f": no such folder {folder}",
            ),
        ):
            with self.subTest(args=args):
                rc, out, err = cli.run("--host", HOST, *args)
                self.assertEqual((rc, out), (1, ""))
                self.assertTrue(cli.reason(err).startswith("tdctl: "), err)
                self.assertTrue(cli.reason(err).endswith(expected), err)
        never = os.path.join(self.local, "never.bin")
        rc, out, err = cli.run(
            "--host", HOST, "--handle", "download", "no-such-file.bin", cli.program_path(never)
        )
        self.assertEqual((rc, out), (1, ""))
        self.assertTrue(
            cli.reason(err).startswith(
                "tdctl: DownloadFile (ordinal 1434) returned 0x80004005 E_FAIL: "
            ),
            err,
        )
        self.assertEqual(self.leftovers("never.bin"), [])

    def test_failed_transfer_says_why_and_fails(self):
        data = payload(500000)
        with open(os.path.join(self.files, "bad.bin"), "wb") as f:
            f.write(data)
        self.control(CORRUPT_CONTROL)  # the data arrive, the CRC does not match
        down = os.path.join(self.local, "bad-down.bin")
        rc, obj, err = cli.run_json("--host", HOST, "download", "bad.bin", cli.program_path(down))
        self.assertEqual(rc, 5)
        self.assertEqual(
            (obj["ok"], obj["result"], obj["resultName"]), (False, 0x6000, "TCP_BAD_CRC")
        )
        self.assertIn(": frame with a bad CRC (TCP_BAD_CRC) after ", cli.reason(err))

    def test_a_failed_download_leaves_the_target_as_it_was(self):
        # A whole file only ever replaces the target: a corrupted or cut
        # download leaves what was there (or nothing), and its bytes are
        # removed, or kept as TARGET.part with --keep-partial.
        data = payload(400000)
        with open(os.path.join(self.files, "job.nc"), "wb") as f:
            f.write(data)
        old = b"the program that ran yesterday\n"
        cases = [
            # (fault, --keep-partial, a file at the target beforehand)
            (CORRUPT_CONTROL, False, True),
            (CORRUPT_CONTROL, True, False),
            (CUT_CONTROL, False, False),
            (CUT_CONTROL, True, True),
        ]
        for fault, keep, existing in cases:
            with self.subTest(fault=fault, keep=keep, existing=existing):
                for name in self.leftovers("job.nc"):
                    os.remove(os.path.join(self.local, name))
                target = os.path.join(self.local, "job.nc")
                if existing:
                    with open(target, "wb") as f:
                        f.write(old)
                self.control("clear")
                self.control(fault + " once")
                extra = ("--keep-partial",) if keep else ()
                rc, out, err = cli.run(
                    "--host", HOST, "download", *extra, "job.nc", cli.program_path(target)
                )
                self.assertEqual((rc, out), (5, ""), err)
                shown = cli.program_path(target)
                said = cli.reason(err)
                self.assertIn(f"; {shown} is left as it was; ", said)
                if existing:
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), old)
                expected = (["job.nc"] if existing else []) + (["job.nc.part"] if keep else [])
                self.assertEqual(self.leftovers("job.nc"), expected)
                if keep:
                    self.assertTrue(said.endswith(f"what arrived is kept in {shown}.part"), said)
                    with open(target + ".part", "rb") as f:
                        partial = f.read()
                    self.assertTrue(data.startswith(partial[:-1]), "the bytes as they came")
                else:
                    self.assertTrue(said.endswith("what arrived was removed"), said)
        # Without a fault the whole file replaces the target; an older .part stays.
        self.control("clear")
        target = cli.program_path(os.path.join(self.local, "job.nc"))
        rc, out, err = cli.run("--host", HOST, "download", "job.nc", target)
        self.assertEqual((rc, err), (0, ""))
        with open(os.path.join(self.local, "job.nc"), "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertEqual(self.leftovers("job.nc"), ["job.nc", "job.nc.part"])

    def test_query_file(self):
        with open(os.path.join(self.files, "q.bin"), "wb") as f:
            f.write(payload(4096))
        for qtype, ordinal in ((2, 440), (3, 441), (4, 442)):
            for extra, called in (((), ordinal), (("--handle",), 1000 + ordinal)):
                with self.subTest(type=qtype, extra=extra):
                    rc, obj, err = cli.run_json(
                        "--host", HOST, *extra, "query-file", str(qtype), "q.bin"
                    )
                    self.assertEqual((rc, err), (0, ""))
                    self.assertEqual(
                        (obj["ok"], obj["type"], obj["ordinal"], obj["status"]),
                        (True, qtype, called, 0),
                    )
                    self.assertIsInstance(obj["answer"], int)
        rc, out, err = cli.run("--host", HOST, "query-file", "2", "q.bin")
        self.assertEqual((rc, err), (0, ""))
        self.assertRegex(
            out,
            r"^QueryHostFile type 2 \(ordinal 440\) on 127\.0\.0\.1 for q\.bin: "
            r"answer \d+ \(0x[0-9A-F]{8}\)\n$",
        )

    def run_on_terminal(self, args, interrupt_after=None, stdout=None):
        """(exit status, what the terminal showed) of tdctl with a terminal as
        standard output and error (with `stdout`, an open file, standard
        output goes there instead); with interrupt_after, SIGINT once the
        terminal has shown that text."""
        master, slave = pty.openpty()
        # The terminal's own width agrees with COLUMNS: Wine's console wraps
        # at the terminal's width, whatever the program was told.
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, TERMINAL_COLUMNS, 0, 0))
        p = subprocess.Popen(
            cli.command(list(args)),
            stdin=subprocess.DEVNULL,
            stdout=stdout if stdout is not None else slave,
            stderr=slave,
            env=dict(cli.run_env, COLUMNS=str(TERMINAL_COLUMNS)),
        )
        os.close(slave)
        shown = b""
        sent = False
        deadline = time.monotonic() + cli.RUN_TIMEOUT
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.1)
                if ready:
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:
                        break  # the terminal's other side is closed
                    if not chunk:
                        break
                    shown += chunk
                if (
                    interrupt_after
                    and not sent
                    and interrupt_after in screen_text(shown.decode("utf-8", "replace"))
                ):
                    p.send_signal(signal.SIGINT)
                    sent = True
                if p.poll() is not None and not ready:
                    break
            p.wait(timeout=max(1, deadline - time.monotonic()))
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(master)
        return p.returncode, screen_text(shown.decode("utf-8", "replace"))

    def test_progress_bar_on_a_terminal(self):
        data = payload(600000)
        up = self.local_file("bar.bin", data)
        self.control(SLOW_CONTROL)  # a few seconds: several redraws
        start = time.monotonic()
        rc, shown = self.run_on_terminal(["--host", HOST, "upload", up, "bar.bin"])
        elapsed = time.monotonic() - start
        self.assertEqual(rc, 0, shown)
        self.assertEqual(self.host_bytes("bar.bin"), data)
        draws = [d for d in shown.split("\r") if "%" in d]
        self.assertGreater(len(draws), 2, shown)
        self.assertLessEqual(len(draws), elapsed * 10 + 3, "at most ten redraws a second")
        self.assertIn("585.9 KiB / 585.9 KiB  100%", draws[-1])
        self.assertTrue(all(len(d.split("\n")[0]) <= 99 for d in draws), shown)
        self.assertIn(": done, 600000 bytes (", shown)
        # The bar is standard error's: a download into a log keeps the log clean.
        self.control(SLOW_CONTROL)
        down = os.path.join(self.local, "bar-down.bin")
        with tempfile.TemporaryFile() as log:
            rc, shown = self.run_on_terminal(
                ["--host", HOST, "download", "bar.bin", cli.program_path(down)], stdout=log
            )
            log.seek(0)
            logged = log.read().decode().replace("\r\n", "\n")
        self.assertEqual(rc, 0, shown)
        self.assertIn("585.9 KiB / 585.9 KiB  100%", shown)
        self.assertNotIn("\r", logged)
        self.assertRegex(logged, r"^download bar\.bin to .* done, 600000 bytes \(.*\n$")

    @cli.native_only
    def test_interrupt_keeps_the_partial_file(self):
        # Larger than what loopback's socket buffers take at once, so that the
        # upload is still running when the bar is first drawn.
        data = payload(1 << 20) * 16
        up = self.local_file("cut.bin", data)
        self.control(SLOW_CONTROL)
        rc, shown = self.run_on_terminal(
            ["--host", HOST, "upload", up, "cut.bin"], interrupt_after=" / "
        )
        self.assertEqual(rc, 130, shown)
        self.assertIn(
            "tdctl: interrupted: a running transfer cannot be cancelled; the host keeps "
            "the partial file cut.bin (",
            shown,
        )
        self.control("clear")
        # The host saw the connection end and still answers.
        rc, out, err = cli.run("--host", HOST, "query-file", "2", "cut.bin")
        self.assertEqual((rc, err), (0, ""))
        with open(os.path.join(self.files, "whole.bin"), "wb") as f:
            f.write(payload(2000000))
        # An interrupted download leaves the target as it was, its bytes
        # removed or, with --keep-partial, kept as TARGET.part.
        down = os.path.join(self.local, "cut-down.bin")
        with open(down, "wb") as f:
            f.write(b"before")
        for extra, left, kept in (
            ((), "what arrived was removed", []),
            (("--keep-partial",), f"what arrived is kept in {down}.part", ["cut-down.bin.part"]),
        ):
            with self.subTest(extra=extra):
                self.control(SLOW_CONTROL)
                rc, shown = self.run_on_terminal(
                    ["--host", HOST, "download", *extra, "whole.bin", down], interrupt_after=" / "
                )
                self.control("clear")
                self.assertEqual(rc, 130, shown)
                self.assertIn(f"{down} is left as it was; {left} (", shown)
                with open(down, "rb") as f:
                    self.assertEqual(f.read(), b"before")
                self.assertEqual(self.leftovers("cut-down.bin"), ["cut-down.bin"] + kept)


if __name__ == "__main__":
    sys.exit(cli.main(__doc__))
