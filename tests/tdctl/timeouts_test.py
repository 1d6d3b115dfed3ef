#!/usr/bin/env python3
"""tdctl against hosts that fail, run inside a private network namespace
(scripts/netns-run): every command ends within its --timeout and says why in
words. A table of command lines against the simulator's faults (silence, a
late reply, a bad CRC, a reply for another command, a closed connection, a
host killed during the call), a host that accepts and never answers for the
requests the simulator cannot be told to ignore (probe, file set-ups and
queries), and the alarm listener's start, its end when the host goes, and
its closing record.

  timeouts_test.py --tdctl PROGRAM --tdhost NATIVE_TDHOST [--wine WINE_RUN]

The program runner, the Wine prefix and the helpers are cli_test.py's.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_test as cli  # noqa: E402

HOST = cli.HOST
CONTROL_PORT = 5572
ALARM_PORT = 5568
# The --timeout of the table's runs and the slack allowed on top of it: the
# start of the program (Wine's above all) and the connect before the call.
TIMEOUT_MS = 1000
SLACK_S = 2.0
if "--wine" in sys.argv:
    SLACK_S = 10.0  # a Wine process can take seconds to start and to end on a busy machine
NO_REPLY = f"no reply from {HOST}:5566 within {TIMEOUT_MS} ms (TCP_RECV_TIMEOUT)"
CALL = ("call", "10", "3")
CALL_REASON = f"tdctl: Api10 (ordinal 10) on {HOST}: "
E_FAIL = -0x7FFFBFFB  # 0x80004005 as the signed result JSON carries


def timed(*args):
    """(exit status, standard output, standard error, seconds) of one run."""
    start = time.monotonic()
    rc, out, err = cli.run(*args)
    return rc, out, err, time.monotonic() - start


class SilentHost:
    """A host that accepts connections on port 5566 and never sends a byte:
    what the simulator cannot be told to be for the probe and the file
    requests, whose frames are not commands."""

    def __enter__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((HOST, 5566))
        self.listener.listen(16)
        self.listener.settimeout(0.2)
        self.accepted = []
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()
        return self

    def serve(self):
        while not self.stopping:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                continue
            self.accepted.append(connection)

    def __exit__(self, *exc):
        self.stopping = True
        self.thread.join(timeout=10)
        for c in self.accepted:
            c.close()
        self.listener.close()


class AgainstTheSimulator(unittest.TestCase):
    """Calls against tdhost with command faults."""

    def setUp(self):
        self.host, self.ready = cli.start_host(["--control", f"{HOST}:{CONTROL_PORT}"])

    def tearDown(self):
        cli.stop_host(self.host, self.ready)

    def control(self, line):
        answer = cli.control_line(CONTROL_PORT, line)
        self.assertTrue(answer.startswith("ok"), f"{line} -> {answer}")

    def test_faults_end_within_the_timeout(self):
        # (fault line, ordinal, reason after the call's title, exit status,
        # the longest the run may take). A time-out ends with 4, a host that
        # keeps closing the connection with 1.
        limit = TIMEOUT_MS / 1000 + SLACK_S
        closed = "the host closed the connection (TCP_PEER_CLOSED)"
        cases = [
            ("fault 4 silence", 10, NO_REPLY, 4, limit),
            # Later than the timeout: given up at the timeout, not at the reply.
            ("fault 4 delay 3000", 10, NO_REPLY, 4, limit),
            # The library reports no failure for a bad CRC: it waits for
            # another reply, which does not come.
            ("fault 4 crc once", 10, NO_REPLY, 4, limit),
            # Each reconnect meets the same fault until the time is up.
            ("fault 4 close", 10, closed, 1, limit),
            ("fault 4 cut", 10, closed, 1, limit),
            # The twin on a handle of its own.
            ("fault 4 silence", 1010, NO_REPLY, 4, limit),
            ("fault 4 close", 1010, closed, 1, limit),
        ]
        for fault, ordinal, expected, status, longest in cases:
            with self.subTest(fault=fault, ordinal=ordinal):
                self.control("clear")
                self.control(fault)
                title = f"Api{ordinal} (ordinal {ordinal}) on {HOST}"
                rc, out, err, seconds = timed(
                    "--host", HOST, "--timeout", str(TIMEOUT_MS), "call", str(ordinal), "3"
                )
                self.assertEqual(rc, status, out + err)
                self.assertEqual(cli.reason(err), f"tdctl: {title}: {expected}")
                # No output values: the reply never came.
                self.assertEqual(out.splitlines(), [f"{title}: result 0x80004005 E_FAIL"])
                self.assertLess(seconds, longest)
        # The library keeps a reply for another command to itself and fails
        # the call at once, without a transport failure to tell.
        self.control("clear")
        self.control("fault 4 wrong-code once")
        rc, out, err, seconds = timed("--host", HOST, "--timeout", str(TIMEOUT_MS), *CALL)
        self.assertEqual(rc, 1)
        self.assertEqual(cli.reason(err), "tdctl: Api10 (ordinal 10) returned 0x80004005 E_FAIL")
        self.assertLess(seconds, SLACK_S)
        # The connection that the library gave up is made again by the next run.
        rc, out, err = cli.run("--host", HOST, *CALL)
        self.assertEqual((rc, err), (0, ""))

    def test_the_reason_in_json(self):
        self.control("fault 4 silence")
        rc, out, err, seconds = timed("--json", "--host", HOST, "--timeout", str(TIMEOUT_MS), *CALL)
        self.assertEqual(rc, 4)
        obj = json.loads(out)
        self.assertEqual(
            (obj["ok"], obj["resultName"], obj["status"], obj["statusName"]),
            (False, "E_FAIL", 0xA000, "TCP_RECV_TIMEOUT"),
        )
        self.assertEqual(obj["error"], CALL_REASON[len("tdctl: ") :] + NO_REPLY)
        self.assertEqual(obj["outputs"], [])

    def test_killed_host(self):
        # The host dies while the call waits for its reply: the connection
        # closes, and every reconnect is refused until the time is up.
        self.control("fault 4 silence")
        timeout_ms = 3000
        killer = threading.Timer(0.5 if not cli.opts.wine else 3.0, self.host.kill)
        start = time.monotonic()
        p = subprocess.Popen(
            cli.command(["--host", HOST, "--timeout", str(timeout_ms), *CALL]),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=cli.run_env,
        )
        killer.start()
        try:
            out, err = p.communicate(timeout=cli.RUN_TIMEOUT)
        finally:
            killer.cancel()
            if p.poll() is None:
                p.kill()
                p.wait()
        seconds = time.monotonic() - start
        err = err.decode().replace("\r\n", "\n")
        # Refused at the end: no host there any more.
        self.assertEqual(p.returncode, 3, err)
        self.assertEqual(
            cli.reason(err),
            CALL_REASON + "the host closed the connection (TCP_PEER_CLOSED), then no "
            f"new connection to {HOST}:5566 within {timeout_ms} ms (refused, TCP_REFUSED)",
        )
        self.assertLess(seconds, timeout_ms / 1000 + SLACK_S)


class AgainstASilentHost(unittest.TestCase):
    """Requests that are not commands, to a host that never answers."""

    def test_every_command_ends(self):
        with tempfile.TemporaryDirectory() as local:
            up = os.path.join(local, "up.txt")
            with open(up, "w") as f:
                f.write("some bytes\n")
            setup = "the set-up failed: " + NO_REPLY
            no_answer = f"no answer from {HOST}:5566 within {TIMEOUT_MS} ms"
            down = os.path.join(local, "down.txt")
            cases = [
                (("probe",), f"tdctl: {no_answer}"),
                (
                    ("upload", up, "x.txt"),
                    f"tdctl: UploadFile (ordinal 421) returned 0x80004005 E_FAIL: {setup}",
                ),
                (
                    ("--handle", "upload", up, "x.txt"),
                    f"tdctl: UploadFile (ordinal 1421) returned 0x80004005 E_FAIL: {setup}",
                ),
                (
                    ("download", "x.txt", down),
                    f"tdctl: DownloadFile (ordinal 434) returned 0x80004005 E_FAIL: {setup}; "
                    f"{down} is left as it was",
                ),
                (
                    ("query-file", "2", "x.txt"),
                    f"tdctl: QueryHostFile type 2 (ordinal 440) on {HOST} for x.txt: {no_answer}",
                ),
                (
                    ("--handle", "query-file", "3", "x.txt"),
                    f"tdctl: QueryHostFile type 3 (ordinal 1441) on {HOST} for x.txt: "
                    f"{no_answer}",
                ),
            ]
            with SilentHost():
                for args, expected in cases:
                    with self.subTest(args=args):
                        rc, out, err, seconds = timed(
                            "--host", HOST, "--timeout", str(TIMEOUT_MS), *args
                        )
                        self.assertEqual(rc, 4, out + err)
                        self.assertEqual(cli.reason(err), expected)
                        self.assertLess(seconds, TIMEOUT_MS / 1000 + SLACK_S)
                # Nothing of the download is left beside it.
                self.assertEqual(os.listdir(local), ["up.txt"])
                # The host that stops answering ends the wait for alarms.
                rc, out, err, seconds = timed(
                    "--json",
                    "--host",
                    HOST,
                    "--timeout",
                    str(TIMEOUT_MS),
                    "alarms",
                    "--seconds",
                    "30",
                )
                self.assertEqual(rc, 4, out + err)
                gone = (
                    f"the host {HOST}:5566 no longer answers (no answer within {TIMEOUT_MS} "
                    "ms, TCP_RECV_TIMEOUT)"
                )
                self.assertEqual(cli.reason(err), "tdctl: " + gone)
                records = [json.loads(line) for line in out.splitlines() if line.strip()]
                self.assertEqual(
                    records[-1],
                    {
                        "command": "alarms",
                        "ok": False,
                        "result": E_FAIL,
                        "resultName": "E_FAIL",
                        "event": "end",
                        "end": "host gone",
                        "received": 0,
                        "error": gone,
                    },
                )
                self.assertLess(seconds, 20)


class Alarms(unittest.TestCase):
    """The alarm listener's start and end."""

    def test_port_taken(self):
        taken = socket.socket()
        # Past a connection of an earlier test that waits out its close there.
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind(("0.0.0.0", ALARM_PORT))
        taken.listen(1)
        host, ready = cli.start_host(["--control", f"{HOST}:{CONTROL_PORT}"])
        try:
            # (Wine's listen fails in another way than the system's.)
            status = (
                "failed, TCP_FAILED"
                if cli.opts.wine
                else "address already in use, TCP_ADDRESS_IN_USE"
            )
            expected = (
                f"cannot listen for alarms on port 5568 ({status}); another program, "
                "another tdctl alarms say, may be listening there"
            )
            rc, out, err, seconds = timed("--host", HOST, "alarms", "--seconds", "1")
            self.assertEqual((rc, out), (1, ""))
            # Said once, by tdctl; the library was never asked to listen.
            self.assertEqual(cli.reason(err), "tdctl: " + expected)
            rc, obj, err = cli.run_json("--host", HOST, "alarms", "--seconds", "1")
            self.assertEqual(rc, 1)
            self.assertEqual(
                obj,
                {
                    "command": "alarms",
                    "ok": False,
                    "result": E_FAIL,
                    "resultName": "E_FAIL",
                    "error": expected,
                },
            )
            # Other commands do not need the port; the library says once that
            # it could not listen.
            rc, out, err = cli.run("--host", HOST, *CALL)
            self.assertEqual(rc, 0, err)
            # (Under Wine without a display the message box shows nothing.)
            self.assertEqual(
                err.splitlines(), [] if cli.opts.wine else ["Listen to alarm port false"]
            )
        finally:
            taken.close()
            cli.stop_host(host, ready)

    def test_host_killed_while_listening(self):
        host, ready = cli.start_host(["--control", f"{HOST}:{CONTROL_PORT}"])
        try:
            p = subprocess.Popen(
                cli.command(["--host", HOST, "alarms"]),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                env=cli.run_env,
            )
            try:
                first = p.stdout.readline().decode()
                self.assertTrue(first.startswith(f"listening for alarms from {HOST}"), first)
                answer = cli.control_line(CONTROL_PORT, "alarm 1 5 7")
                self.assertTrue(answer.startswith("ok ack=0"), answer)
                host.kill()
                start = time.monotonic()
                out, err = p.communicate(timeout=cli.RUN_TIMEOUT)
                seconds = time.monotonic() - start
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
        finally:
            cli.stop_host(host, ready)
        out = out.decode().replace("\r\n", "\n")
        err = err.decode().replace("\r\n", "\n")
        self.assertEqual(p.returncode, 3, err)
        self.assertEqual(
            cli.reason(err), f"tdctl: the host {HOST}:5566 went away (refused, TCP_REFUSED)"
        )
        lines = out.splitlines()
        self.assertTrue(lines[0].startswith("alarm kind 1 wparam 5 lparam 7 at "), out)
        self.assertEqual(lines[-1], "1 alarm received")
        self.assertLess(seconds, 10)

    def test_closing_record_and_ctrl_c(self):
        host, ready = cli.start_host(["--control", f"{HOST}:{CONTROL_PORT}"])
        try:
            rc, out, err = cli.run("--json", "--host", HOST, "alarms", "--seconds", "1")
            self.assertEqual((rc, err), (0, ""))
            records = [json.loads(line) for line in out.splitlines() if line.strip()]
            self.assertEqual(len(records), 2, out)
            self.assertEqual(
                records[-1],
                {
                    "command": "alarms",
                    "ok": True,
                    "result": 0,
                    "resultName": "S_OK",
                    "event": "end",
                    "end": "seconds",
                    "received": 0,
                },
            )
            if cli.opts.wine:
                return  # under Wine a SIGINT does not reach the program as Ctrl-C
            # Ctrl-C ends the listening with 130, as a shell reports it.
            rc, out, _ = cli.run_interrupted(["--json", "--host", HOST, "alarms"])
            self.assertEqual(rc, 130)
            closing = json.loads(out.splitlines()[-1])
            self.assertEqual((closing["ok"], closing["end"]), (False, "interrupted"))
            # On a terminal, where ^C was echoed, the summary starts a line.
            rc, shown, _ = cli.run_interrupted(["--host", HOST, "alarms"], terminal=True)
            self.assertEqual(rc, 130)
            self.assertEqual(
                shown.replace("\r\n", "\n").split("\n")[-3:], ["", "0 alarms received", ""], shown
            )
        finally:
            cli.stop_host(host, ready)


if __name__ == "__main__":
    sys.exit(cli.main(__doc__))
