#!/usr/bin/env python3
"""The built tdhost program as a person starts it, inside a private network
namespace (scripts/netns-run): options it refuses and why, listening failures
in words, what it says on start, running until signalled whatever its
standard input is (a terminal it shares with an interactive shell among
them), control lines from a pipe, and the request log read by the command
rows.

  program_test.py --tdhost PROGRAM
"""
import argparse
import os
import pty
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HOST = "127.0.0.1"
PORT = 5566
CONTROL_PORT = 5570
# Every wait of this test is bounded by this many seconds.
WAIT = 10
# How long a started host must keep running on its own to count as "runs".
STAYS = 0.5
# A file name longer than any the system takes (255 bytes on Linux).
LONG_NAME = "/tmp/" + "n" * 300

opts = None


def frame(payload, param, packet_type=16):
    """A command frame: header, payload, CRC-32 trailer."""
    body = struct.pack("<IHHI", len(payload), packet_type, 0, param) + payload
    return body + struct.pack("<I", zlib.crc32(body))


def read_frame(s):
    head = read_exactly(s, 12)
    length, _, _, param = struct.unpack("<IHHI", head)
    payload = read_exactly(s, length)
    read_exactly(s, 4)
    return param, payload


def read_exactly(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise AssertionError("the host closed the connection")
        data += chunk
    return data


def call(code, *words):
    """The reply payload of command `code` with these 32-bit argument words."""
    with socket.create_connection((HOST, PORT), timeout=WAIT) as s:
        s.sendall(
            frame(struct.pack("<I", code) + struct.pack(f"<{len(words)}I", *words), code | 1 << 16)
        )
        return read_frame(s)[1]


class Host:
    """A started tdhost, waited for by its ready file; ended by the test."""

    def __init__(
        self, args, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL
    ):
        """`stdin` None: standard input not open at all (as `tdhost <&-`)."""
        self.ready = tempfile.mktemp(prefix="tdhost-program-ready.")
        closed = stdin is None
        self.process = subprocess.Popen(
            [opts.tdhost, "--ready-file", self.ready] + args,
            stdin=subprocess.DEVNULL if closed else stdin,
            stdout=stdout,
            stderr=stderr,
            preexec_fn=(lambda: os.close(0)) if closed else None,
        )
        deadline = time.monotonic() + WAIT
        while not os.path.exists(self.ready) and self.process.poll() is None:
            if time.monotonic() > deadline:
                break
            time.sleep(0.02)
        if not os.path.exists(self.ready):
            self.close()
            raise AssertionError(f"tdhost {args} did not start")

    def stop(self, sig=signal.SIGTERM):
        """The exit status after `sig` (within WAIT seconds)."""
        self.process.send_signal(sig)
        return self.process.wait(timeout=WAIT)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=WAIT)
        for pipe in (self.process.stdin, self.process.stdout):
            if pipe:
                pipe.close()
        if os.path.exists(self.ready):
            os.remove(self.ready)


def run(args):
    p = subprocess.run(
        [opts.tdhost] + args, stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT
    )
    return p.returncode, p.stdout.decode(), p.stderr.decode()


class OptionsTest(unittest.TestCase):
    def test_bad_options_are_refused_with_a_reason(self):
        cases = [
            (["--port", "70000"], "--port: 70000 is not a port (1 to 65535)"),
            (["--port", "abc"], "--port: abc is not a port (1 to 65535)"),
            (["--port", "-1"], "--port: -1 is not a port (1 to 65535)"),
            (["--port", "0"], "--port: 0 is not a port (1 to 65535)"),
            (["--alarm-port", "65536"], "--alarm-port: 65536 is not a port (1 to 65535)"),
            (["--control", "127.0.0.1:99999"], "--control: 99999 is not a port (1 to 65535)"),
            (["--control", "127.0.0.1"], "--control: 127.0.0.1 is not ADDR:PORT"),
            (["--control", "host:5570"], "--control: host is not a dotted IPv4 address"),
            (["--address", "300.1.1.1"], "--address: 300.1.1.1 is not a dotted IPv4 address"),
            (
                ["--fault", "4 delay -1"],
                "--fault '4 delay -1': delay MS must be 0 to 600000, not -1",
            ),
            (
                ["--fault", "4 delay 86400000"],
                "--fault '4 delay 86400000': delay MS must be 0 to 600000, not 86400000",
            ),
            (
                ["--fault", "ordinal 9999 crc"],
                "--fault 'ordinal 9999 crc': no export has ordinal 9999",
            ),
            (["--file-fault", "slow 0"], "--file-fault 'slow 0': slow needs a rate above 0"),
            (["--set", "3219 x"], "--set '3219 x': a2 is not a number: x"),
            (["--transfer-wait", "-5"], "--transfer-wait: -5 is not a wait in ms (1 to 600000)"),
            (["--port"], "--port needs a value"),
            (["--bogus"], "unknown option --bogus"),
            (["--files", "/dev/null"], "--files: /dev/null is not a directory"),
            (
                ["--files", "/proc/version/files"],
                "--files: /proc/version/files cannot be made: Not a directory",
            ),
            # A name longer than the system takes: its status cannot even be read.
            (["--files", LONG_NAME], f"--files: {LONG_NAME} cannot be made: File name too long"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                rc, out, err = run(args)
                self.assertEqual(rc, 2)
                self.assertEqual(err, f"tdhost: {words} (see --help)\n")
                self.assertEqual(out, "")

    def test_version(self):
        rc, out, err = run(["--version"])
        self.assertEqual((rc, err), (0, ""))
        self.assertRegex(out, r"^tdhost \d+\.\d+\.\d+\n$")

    def test_help_describes_the_new_lines(self):
        rc, out, _ = run(["--help"])
        self.assertEqual(rc, 0)
        for text in (
            "--set ARGS",
            "set ITEM VALUE",
            "set command CODE ARG...",
            "fault CODE|*|ordinal N",
            "until Ctrl-C, SIGTERM",
        ):
            self.assertIn(text, out)

    def test_listening_failures_in_words(self):
        with socket.socket() as taken:
            taken.bind((HOST, PORT))
            taken.listen()
            rc, _, err = run(["--no-stdin"])
            self.assertEqual(
                (rc, err), (1, "tdhost: cannot listen on 127.0.0.1:5566: address in use\n")
            )
            rc, _, err = run(["--no-stdin", "--port", "5600", "--control", f"{HOST}:{PORT}"])
            self.assertEqual(
                (rc, err),
                (
                    1,
                    "tdhost: cannot listen for control lines on "
                    "127.0.0.1:5566: address in use\n",
                ),
            )
        rc, _, err = run(["--no-stdin", "--address", "127.0.0.1", "--address", "192.0.2.1"])
        self.assertEqual(
            (rc, err),
            (1, "tdhost: cannot listen on 192.0.2.1:5566: " "not an address of this machine\n"),
        )

    def test_a_ready_file_that_cannot_be_written_ends_it(self):
        rc, _, err = run(["--no-stdin", "--ready-file", "/nonexistent/ready"])
        self.assertEqual(rc, 1)
        self.assertTrue(
            err.endswith(
                "tdhost: cannot write the ready file /nonexistent/ready: "
                "No such file or directory\n"
            ),
            err,
        )
        with socket.socket() as s:
            s.bind((HOST, PORT))  # nothing listens any more

    def test_says_where_it_listens(self):
        with tempfile.TemporaryDirectory() as files, tempfile.TemporaryFile() as err:
            for args, said in [
                ([], "files in a temporary directory made on first use"),
                (["--files", files], f"files from {files}"),
            ]:
                with self.subTest(args=args):
                    err.seek(0)
                    err.truncate()
                    host = Host(
                        ["--no-stdin", "--control", f"{HOST}:{CONTROL_PORT}"] + args, stderr=err
                    )
                    host.stop()
                    host.close()
                    err.seek(0)
                    self.assertEqual(
                        err.read().decode(),
                        f"tdhost: listening on {HOST}:{PORT} (commands), {said}\n"
                        f"tdhost: control lines on {HOST}:{CONTROL_PORT}\n",
                    )


class LifetimeTest(unittest.TestCase):
    def assert_runs_until(self, host, sig):
        try:
            time.sleep(STAYS)
            self.assertIsNone(host.process.poll(), "tdhost ended by itself")
            self.assertEqual(len(call(4, 1, 0)), 8, "and serves")
            self.assertEqual(host.stop(sig), 0, "a clean stop")
        finally:
            host.close()

    def test_runs_until_signalled_whatever_its_input(self):
        for name, args, stdin, sig in [
            ("--no-stdin", ["--no-stdin"], subprocess.DEVNULL, signal.SIGTERM),
            ("input at its end", [], subprocess.DEVNULL, signal.SIGTERM),
            ("input closed", [], None, signal.SIGINT),
        ]:
            with self.subTest(name):
                self.assert_runs_until(Host(args, stdin=stdin), sig)

    def test_lines_from_a_pipe_then_serving_until_signalled(self):
        log = tempfile.TemporaryFile()
        host = Host(["--log"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        try:
            host.process.stdin.write(b"set 3219 42\nfault ordinal 10 delay 1 once\nbogus\n")
            host.process.stdin.close()
            answers = [host.process.stdout.readline().decode().strip() for _ in range(3)]
            self.assertEqual(answers, ["ok", "ok", "error unknown control line: bogus"])
            time.sleep(STAYS)
            self.assertIsNone(host.process.poll(), "the end of a pipe does not end the host")
            reply = call(4, 3219, 0)
            self.assertEqual(struct.unpack("<Ii", reply), (0, 42), "the preset value")
            self.assertEqual(host.stop(), 0)
            log.seek(0)
            text = log.read().decode()
            self.assertRegex(
                text,
                r"tdhost 127\.0\.0\.1: request code=4 sequence=1 length=12 "
                r"connection=1 \(ordinals 10(,\d+)*\): a1=3219\n",
            )
            self.assertIn(
                "tdhost 127.0.0.1: reply code=4 length=8: result=0 *a2=42 (fault delay)\n", text
            )
        finally:
            host.close()
            log.close()

    def test_quit_ends_the_program(self):
        host = Host(["--control", f"{HOST}:{CONTROL_PORT}", "--no-stdin"])
        try:
            with socket.create_connection((HOST, CONTROL_PORT), timeout=WAIT) as s:
                s.sendall(b"help\n")
                help_line = s.makefile().readline()
                self.assertIn("; quit (ends the program)", help_line)
                s.sendall(b"quit\n")
                self.assertEqual(s.makefile().readline(), "ok\n")
            self.assertEqual(host.process.wait(timeout=WAIT), 0)
        finally:
            host.close()


class Terminal:
    """An interactive bash in a pseudo-terminal of its own, so with job
    control, as a person's shell; the test types lines and reads the screen."""

    def __init__(self):
        env = dict(os.environ, PS1="$ ", TERM="dumb")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child: nothing of the test runs here
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.screen = ""
        self.read_at = 0

    def type(self, line):
        os.write(self.fd, line.encode() + b"\n")

    def expect(self, pattern):
        """Waits (at most WAIT seconds) until the screen, after what an
        earlier expect took, matches `pattern`; returns the match."""
        deadline = time.monotonic() + WAIT
        while True:
            found = re.compile(pattern).search(self.screen, self.read_at)
            if found:
                self.read_at = found.end()
                return found
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"no {pattern!r} on the terminal:\n{self.screen}")
            try:
                self.screen += os.read(self.fd, 4096).decode(errors="replace")
            except OSError:  # the shell has gone
                raise AssertionError(f"no {pattern!r} on the terminal:\n{self.screen}")

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def process_state(pid):
    """The state letter of process `pid` (T: stopped), None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None


class TerminalTest(unittest.TestCase):
    """tdhost started with & from an interactive shell shares the shell's
    terminal: it must not be stopped by it (so SIGTERM can end it), and it
    reads control lines there once `fg` brings it to the foreground."""

    def setUp(self):
        self.ready = tempfile.mktemp(prefix="tdhost-program-ready.")
        self.pid_file = tempfile.mktemp(prefix="tdhost-program-pid.")
        self.terminal = Terminal()
        self.terminal.expect(r"\$ ")
        # `stty tostop`: even writing the terminal from the background stops a
        # program that lets the terminal do so.
        self.terminal.type(
            f"stty tostop; {opts.tdhost} --log --ready-file {self.ready} & echo $! >{self.pid_file}"
        )
        deadline = time.monotonic() + WAIT
        while not os.path.exists(self.ready) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(self.ready), self.terminal.screen)
        with open(self.pid_file) as f:
            self.pid = int(f.read())
        time.sleep(STAYS)

    def tearDown(self):
        if process_state(self.pid) not in (None, "Z"):
            os.kill(self.pid, signal.SIGKILL)
        self.terminal.close()
        for path in (self.ready, self.pid_file):
            if os.path.exists(path):
                os.remove(path)

    def test_in_the_background_it_serves_and_ends_on_sigterm(self):
        self.assertNotEqual(process_state(self.pid), "T", "stopped by the terminal")
        self.assertEqual(len(call(4, 1, 0)), 8, "serves, and logs to the terminal")
        os.kill(self.pid, signal.SIGTERM)
        self.terminal.type("wait $!; echo status=$?")
        self.terminal.expect(r"status=0")

    def test_brought_to_the_foreground_it_reads_control_lines(self):
        self.terminal.type("fg")
        self.terminal.expect(r"fg\r?\n[^\r\n]*tdhost --log")  # fg names the job it resumes
        time.sleep(STAYS)
        self.terminal.type("help")
        self.terminal.expect(r"; quit \(ends the program\)")
        self.terminal.type("quit")
        self.terminal.expect(r"\nok\r?\n")
        self.terminal.type("echo status=$?")
        self.terminal.expect(r"status=0")


def main():
    global opts
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--tdhost", required=True)
    opts, rest = ap.parse_known_args()
    if not os.path.exists(opts.tdhost):
        print(f"program_test.py: no tdhost at {opts.tdhost}", file=sys.stderr)
        return 1
    result = unittest.main(
        module="__main__", argv=[sys.argv[0]] + rest, exit=False, verbosity=2
    ).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
