#!/usr/bin/env python3
"""The built tdctl against simulated controller hosts, run inside a private
network namespace (scripts/netns-run): the demo, calls whose values a host
reads back, JSON output, alarms, and the one-line reasons of failures.

  cli_test.py --tdctl PROGRAM --tdhost NATIVE_TDHOST [--wine WINE_RUN]

With --wine the program is a Windows build, run under Wine with a prefix of
its own whose wineserver lives in this namespace.
"""
import argparse
import json
import os
import pty
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from xml.etree import ElementTree

# Long enough for a slow start under Wine; every run ends by itself.
RUN_TIMEOUT = 90
HOST = "127.0.0.1"
OTHER_HOST = "127.0.0.3"
CONTROL_PORT = 5570

opts = None
# Command-line texts are UTF-8 (Wine converts them to UTF-16 by the locale).
run_env = dict(os.environ, LC_ALL="C.UTF-8")
# The results JSON carries as signed 32-bit numbers.
E_FAIL = -0x7FFFBFFB  # 0x80004005
E_INVALIDARG = -0x7FF8FFA9  # 0x80070057


def command(args):
    cmd = [opts.tdctl] + args
    if opts.wine:
        cmd = [opts.wine] + cmd
    return cmd


def run(*args, env=None, input=None):
    """(exit status, standard output, standard error) of one tdctl run; `env`
    is added to its environment, `input` (text) is its standard input."""
    feed = {"stdin": subprocess.DEVNULL} if input is None else {"input": input.encode()}
    p = subprocess.run(
        command(list(args)),
        capture_output=True,
        timeout=RUN_TIMEOUT,
        env=dict(run_env, **(env or {})),
        **feed,
    )
    out = p.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    err = p.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    return p.returncode, out, err


def run_json(*args):
    rc, out, err = run("--json", *args)
    lines = [line for line in out.splitlines() if line.strip()]
    if len(lines) != 1:
        raise AssertionError(f"one JSON line expected from {args}, got {out!r} (stderr {err!r})")
    return rc, json.loads(lines[0]), err


def reason(err):
    """The one-line reason on standard error."""
    lines = [line for line in err.splitlines() if line.strip()]
    if len(lines) != 1:
        raise AssertionError(f"one line on standard error expected, got {err!r}")
    return lines[0]


def run_interrupted(args, terminal=False, lines=1):
    """(exit status, standard output, standard error) of tdctl ended by
    SIGINT once it has printed `lines` lines; with terminal, standard output
    is a terminal (and what it showed is the output)."""
    master = slave = None
    if terminal:
        master, slave = pty.openpty()
    p = subprocess.Popen(
        command(args),
        stdin=subprocess.DEVNULL,
        stdout=slave if terminal else subprocess.PIPE,
        stderr=subprocess.PIPE,
        env=run_env,
    )
    shown = b""
    try:
        if terminal:
            os.close(slave)
            while shown.count(b"\n") < lines:
                shown += os.read(master, 4096)
        else:
            for _ in range(lines):
                p.stdout.readline()
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=RUN_TIMEOUT)
        if terminal:
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            out = shown
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        if master is not None:
            os.close(master)
    return p.returncode, out.decode(), err.decode()


def start_host(args):
    """(process, ready file) of a tdhost with `args` once every host listens."""
    ready = tempfile.mktemp(prefix="tdctl-host-ready.")
    host = subprocess.Popen(
        [opts.tdhost] + args + ["--ready-file", ready, "--no-stdin"],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    for _ in range(200):
        if os.path.exists(ready) or host.poll() is not None:
            break
        time.sleep(0.05)
    if not os.path.exists(ready):
        stop_host(host, ready)
        raise RuntimeError("tdhost did not start")
    return host, ready


def stop_host(host, ready):
    if host.poll() is None:
        host.kill()
    host.wait(timeout=30)
    if os.path.exists(ready):
        os.remove(ready)


def control_line(port, line):
    """The simulator's answer to one control line on HOST:port."""
    with socket.create_connection((HOST, port), timeout=30) as s:
        s.sendall((line + "\n").encode())
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
    return answer.decode().strip()


class Usage(unittest.TestCase):
    """What needs no host: help, the table, and command lines that are wrong."""

    def test_help_on_every_command(self):
        for name in (
            "probe",
            "call",
            "info",
            "alarms",
            "list",
            "demo",
            "upload",
            "download",
            "query-file",
            "help",
        ):
            for args in (("help", name), (name, "--help")):
                rc, out, err = run(*args)
                self.assertEqual(rc, 0, args)
                self.assertTrue(out.startswith("Usage: tdctl"), (args, out))
        rc, out, _ = run("--help")
        self.assertEqual(rc, 0)
        self.assertIn("call ORDINAL|NAME", out)
        rc, _, err = run("help", "nosuch")
        self.assertEqual(rc, 2)
        self.assertEqual(reason(err), "tdctl: no command nosuch (see tdctl --help)")

    def test_call_help_describes_the_row(self):
        rc, out, _ = run("call", "10", "--help")
        self.assertEqual(rc, 0)
        self.assertIn("Api10 (ordinal 10): i32, &i32", out)
        self.assertIn("a1 (i32)", out)

    def test_list_shows_rows_with_their_twins(self):
        rc, listing, _ = run_json("list")
        self.assertEqual(rc, 0)
        rows = {r["ordinal"]: r for r in listing["rows"]}
        self.assertEqual(rows[10]["name"], "Api10")
        self.assertEqual(rows[10]["signature"], "i32, &i32")
        self.assertEqual(rows[10]["twin"], 1010)
        self.assertEqual(rows[255]["aliasOf"], 7)
        self.assertIn(401, rows)
        rc, out, _ = run("list", "OpenLink")
        self.assertEqual(rc, 0)
        self.assertIn("1901  OpenLink", out)

    def test_wrong_command_lines_say_why(self):
        cases = [
            (("call", "9999"), "tdctl: no export with ordinal 9999 (see tdctl list)"),
            (("call", "NoSuchThing"), "tdctl: no export named NoSuchThing (see tdctl list)"),
            (
                ("call", "10"),
                "tdctl: Api10 (ordinal 10: i32, &i32) takes 1 argument (a1 (i32)), got 0",
            ),
            (
                ("call", "10", "1", "2"),
                "tdctl: Api10 (ordinal 10: i32, &i32) takes 1 argument (a1 (i32)), got 2",
            ),
            (
                ("call", "9", "x", "1"),
                "tdctl: a1 (i32): 'x' is not an integer from -2147483648 to 4294967295",
            ),
            (("call",), "tdctl: call needs an ORDINAL or NAME (see tdctl help call)"),
            (("--host", "1.2.3", "probe"), "tdctl: 1.2.3: not a dotted IPv4 address"),
            (
                ("--host", "controller.local", "call", "10", "3"),
                "tdctl: controller.local: the name does not resolve to an IPv4 address",
            ),
            (
                ("--timeout", "soon", "probe"),
                "tdctl: --timeout: 'soon' is not a number from 0 to 86400000",
            ),
            (("frobnicate",), "tdctl: no command frobnicate (see tdctl --help)"),
            (("--bogus",), "tdctl: unknown option --bogus (see tdctl --help)"),
            (
                ("call", "39", "1", "2"),
                "tdctl: Api39 (ordinal 39) takes a receiver address of this process;"
                " use tdctl alarms",
            ),
            (
                ("upload", "a.bin"),
                "tdctl: upload takes LOCAL REMOTE, got 1 argument (see tdctl help upload)",
            ),
            (
                ("download",),
                "tdctl: download takes REMOTE LOCAL, got 0 arguments (see tdctl help download)",
            ),
            (
                ("upload", "a", "b", "c"),
                "tdctl: upload takes LOCAL REMOTE, got 3 arguments (see tdctl help upload)",
            ),
            (("upload", "", "b"), "tdctl: LOCAL is empty"),
            (
                ("download", "r", "x" * 1005),
                "tdctl: LOCAL is 1005 UTF-16 characters long; a download's local path must be "
                "shorter than 1005 (room for its temporary name beside it)",
            ),
            (("--host", "1.2.3", "download", "r", "l"), "tdctl: 1.2.3: not a dotted IPv4 address"),
            (("--quiet=yes", "upload", "a", "b"), "tdctl: --quiet takes no value"),
            (("query-file", "7", "C:\\a"), "tdctl: TYPE: '7' is not 2, 3 or 4"),
            (("query-file", "2", ""), "tdctl: PATH is empty"),
            (
                ("query-file", "2"),
                "tdctl: query-file takes TYPE PATH, got 1 argument (see tdctl help query-file)",
            ),
        ]
        for args, expected in cases:
            rc, out, err = run(*args)
            self.assertEqual(rc, 2, args)
            self.assertEqual(reason(err), expected, args)
        rc, obj, err = run_json("call", "9999")
        self.assertEqual(rc, 2)
        self.assertEqual(
            obj,
            {
                "command": "call",
                "ok": False,
                "result": E_INVALIDARG,
                "resultName": "E_INVALIDARG",
                "error": "no export with ordinal 9999 (see tdctl list)",
            },
        )

    def test_bad_input_never_crashes(self):
        lines = [
            ("call", "1", "0x"),
            ("call", "1", "1", "0" * 4000),
            ("call", "5", "1", "-1"),
            ("call", "5", "1", "99999999999999999999"),
            ("call", "36", "0x7fffffff"),
            ("call", "300", "01", "0102", "1", "2", "3"),
            ("call", "0x"),
            ("call", ""),
            ("call", "411"),
            ("--host", "", "probe"),
            ("--host", "999.0.0.1", "info"),
            ("--count", "-3", "alarms"),
            ("list", "a", "b"),
            ("probe", "extra"),
        ]
        for args in lines:
            rc, out, err = run(*args)
            self.assertIn(rc, (1, 2), args)
            reason(err)


class WithoutHost(unittest.TestCase):
    """The demo (its own hosts) and a port where nothing listens."""

    def test_demo_runs_every_step(self):
        rc, out, err = run("demo")
        self.assertEqual(rc, 0, out + err)
        for step in (
            "hosts:",
            "probe:",
            "InitRemote:",
            "values:",
            "alarm:",
            "OpenLink:",
            "twins:",
            "handle alarm:",
            "close:",
        ):
            self.assertTrue(any(line.startswith(step) for line in out.splitlines()), (step, out))
        self.assertTrue(out.rstrip().endswith("demo: every step did what it should"), out)
        self.assertEqual(err, "")

    def test_demo_json(self):
        rc, obj, _ = run_json("demo")
        self.assertEqual(rc, 0)
        self.assertTrue(obj["ok"])
        self.assertEqual(
            [s["step"] for s in obj["steps"]],
            [
                "hosts",
                "probe",
                "InitRemote",
                "values",
                "alarm",
                "OpenLink",
                "twins",
                "handle alarm",
                "close",
            ],
        )
        self.assertTrue(all(s["ok"] for s in obj["steps"]))

    def test_closed_port(self):
        expected = f"tdctl: host {HOST}:5566 refused the connection"
        for args in (("probe",), ("call", "10", "3"), ("info",), ("alarms", "--seconds", "1")):
            rc, out, err = run("--host", HOST, "--timeout", "1000", *args)
            self.assertEqual(rc, 3, args)
            self.assertEqual(reason(err), expected, args)
        rc, obj, _ = run_json("--host", HOST, "probe")
        self.assertEqual(rc, 3)
        self.assertFalse(obj["ok"])
        self.assertEqual(
            (obj["status"], obj["statusName"], obj["statusText"]), (0x300, "TCP_REFUSED", "refused")
        )
        self.assertEqual(obj["resultName"], "E_FAIL")


class WithHost(unittest.TestCase):
    """Against the simulator on two addresses."""

    @classmethod
    def setUpClass(cls):
        cls.host, cls.ready = start_host(
            ["--address", HOST, "--address", OTHER_HOST, "--control", f"{HOST}:{CONTROL_PORT}"]
        )

    @classmethod
    def tearDownClass(cls):
        stop_host(cls.host, cls.ready)

    def control(self, line):
        return control_line(CONTROL_PORT, line)

    def test_probe(self):
        rc, out, err = run("--host", HOST, "probe")
        self.assertEqual((rc, err), (0, ""))
        self.assertIn(f"{HOST}:5566: a controller host answers", out)
        rc, obj, _ = run_json("--host", OTHER_HOST, "probe")
        self.assertEqual(rc, 0)
        self.assertEqual((obj["ok"], obj["status"], obj["resultName"]), (True, 0, "S_OK"))

    def test_set_then_get_reads_the_value_back(self):
        rc, out, err = run("--host", HOST, "call", "9", "3", "4242")
        self.assertEqual((rc, err), (0, ""))
        self.assertIn("Api9 (ordinal 9) on 127.0.0.1: result 0x00000000 S_OK", out)
        rc, out, _ = run("--host", HOST, "call", "Api10", "3")
        self.assertEqual(rc, 0)
        self.assertIn("a2 &i32 = 4242 (0x00001092)", out)
        rc, obj, _ = run_json("--host", HOST, "call", "258", "3")  # the alias of 10
        self.assertEqual(rc, 0)
        self.assertEqual((obj["ordinal"], obj["result"], obj["resultName"]), (258, 0, "S_OK"))
        self.assertEqual(obj["outputs"], [{"arg": 2, "kind": "&i32", "value": 4242}])

    def test_interval_repeats_the_call_and_shows_what_changed(self):
        self.assertEqual(run("--host", HOST, "call", "9", "6", "11")[0], 0)
        p = subprocess.Popen(
            command(["--host", HOST, "call", "10", "6", "--interval", "300", "--count", "3"]),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=run_env,
        )
        try:
            first = p.stdout.readline().decode()
            self.assertIn("Api10 (ordinal 10) on 127.0.0.1: result 0x00000000 S_OK", first)
            self.assertIn("= 11 ", p.stdout.readline().decode())
            self.assertEqual(run("--host", HOST, "call", "9", "6", "12")[0], 0)
            out, err = p.communicate(timeout=RUN_TIMEOUT)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertEqual((p.returncode, err.decode()), (0, ""))
        # Only the changed output, once, after the time since the first call.
        changed = [line for line in out.decode().replace("\r\n", "\n").splitlines() if line.strip()]
        self.assertEqual(len(changed), 1, changed)
        self.assertRegex(changed[0], r"^\+\d+\.\d s    a2 &i32 = 12 ")
        rc, out, _ = run(
            "--host", HOST, "--json", "call", "10", "6", "--interval", "50", "--count", "2"
        )
        self.assertEqual(rc, 0)
        calls = [json.loads(line)["call"] for line in out.splitlines() if line.strip()]
        self.assertEqual(calls, [1, 2])

    def test_text_goes_and_comes_back(self):
        for text in ("Gr\u00fc\u00dfe \u20ac \U0001d11e", "Spindle 2, ready"):
            rc, _, err = run("--host", HOST, "call", "44", text)
            self.assertEqual((rc, err), (0, ""))
            rc, obj, _ = run_json("--host", HOST, "call", "45", "32")
            self.assertEqual(rc, 0)
            self.assertEqual(obj["outputs"], [{"arg": 1, "kind": "tbuf", "text": text}])
        # The reply's characters fill the capacity, without a terminator when the
        # text is longer; the tool reads no further and says so.
        rc, obj, _ = run_json("--host", HOST, "call", "45", "4")
        self.assertEqual(obj["outputs"][0]["text"], text[:4])
        self.assertEqual(obj["outputs"][0]["note"], "no terminator within cap")

    def test_records_as_hex(self):
        rc, _, err = run("--host", HOST, "call", "1", "5", "0a0b0c")
        self.assertEqual((rc, err), (0, ""))
        rc, obj, _ = run_json("--host", HOST, "call", "2", "5")
        self.assertEqual(rc, 0)
        self.assertEqual(
            obj["outputs"],
            [{"arg": 2, "kind": "&rec<16>", "recordSize": 16, "records": ["0a0b0c" + "00" * 13]}],
        )
        rc, out, _ = run("--host", HOST, "call", "2", "5")
        self.assertIn(
            "a2 &rec<16> = 1 record of 16 bytes\n"
            "      00000000: 0a0b 0c00 0000 0000 0000 0000 0000 0000  ................",
            out,
        )
        rc, obj, _ = run_json("--host", HOST, "call", "5", "1", "2")  # i32, buf<4>+cap+&cnt
        self.assertEqual(rc, 0)
        records, count = obj["outputs"]
        self.assertEqual((records["kind"], len(records["records"])), ("buf<4>", 2))
        self.assertEqual((count["kind"], count["value"]), ("&cnt", 2))

    def test_twin_reaches_the_handles_host(self):
        rc, out, err = run("--host", OTHER_HOST, "call", "1009", "3", "77")
        self.assertEqual((rc, err), (0, ""), out)
        rc, obj, _ = run_json("--host", OTHER_HOST, "call", "Api1010", "3")
        self.assertEqual(rc, 0)
        self.assertEqual(obj["signature"], "link, i32, &i32")
        self.assertEqual(obj["outputs"], [{"arg": 3, "kind": "&i32", "value": 77}])
        run("--host", HOST, "call", "9", "3", "5")
        rc, obj, _ = run_json("--host", OTHER_HOST, "call", "10", "3")
        self.assertEqual(obj["outputs"][0]["value"], 77, "each host keeps its own value")

    def test_info(self):
        rc, out, err = run("--host", HOST, "info")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out.splitlines(), ["mode: remote", "connected: yes", "host: 127.0.0.1"])
        rc, obj, _ = run_json("--host", OTHER_HOST, "info")
        self.assertEqual(rc, 0)
        self.assertEqual(
            (obj["mode"], obj["connected"], obj["address"]), ("remote", True, OTHER_HOST)
        )

    def test_failed_initialisation_says_why(self):
        # The host answers; the user-extension library named is unusable.
        library = program_path(opts.library)
        missing = program_path(os.path.join(os.path.dirname(opts.library), "no-such-extension"))
        said = f"tdctl: no InitRemote on {HOST}: "
        cases = [
            (missing, f"TDAPI_EXTENSION names {missing}, which is not there"),
            # TDAPI.dll exports an ordinal 1, but under another name than the
            # library loads; libtdapi.so has no TdOrdinal1.
            (
                library,
                (
                    f"TDAPI_EXTENSION names {library}, which the library's load by the name "
                    "TDUSER.DLL does not find: its file must be named TDUSER.DLL"
                )
                if opts.wine
                else f"the extension's factory failed: {library} has no factory at ordinal 1",
            ),
        ]
        for extension, why in cases:
            with self.subTest(extension=extension):
                rc, out, err = run("--host", HOST, "info", env={"TDAPI_EXTENSION": extension})
                self.assertEqual((rc, out), (1, ""))
                self.assertTrue(reason(err).startswith(said + why), err)
        # The connection the failure left open was closed: the next run
        # connects as ever.
        self.assertEqual(run("--host", HOST, "info")[0], 0)

    def test_xml_keeps_the_elements_nesting(self):
        # Instructions (named, some without data) and comments stand between
        # the elements; only end elements close one.
        text = '<?top?><a><?x?><b k="1"><!--c--><c>t</c><?y data?></b><d/></a>'
        work = tempfile.mkdtemp(prefix="tdctl-xml.")
        try:
            path = os.path.join(work, "in.xml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            rc, out, err = run("--host", HOST, "xml", "read", program_path(path))
            self.assertEqual((rc, err), (0, ""))
            self.assertEqual(out.splitlines(), ["a", '  b k="1"', '    c: "t"', "  d"])
            rc, out, err = run("--host", HOST, "xml", "write", program_path(path))
            self.assertEqual((rc, err), (0, ""))
            root = ElementTree.fromstring(out.encode("utf-8"))
            self.assertEqual(
                [(e.tag, e.attrib) for e in root.iter()],
                [("a", {}), ("b", {"k": "1"}), ("c", {}), ("d", {})],
            )
            self.assertEqual([e.tag for e in root], ["b", "d"])
            self.assertEqual(root.find("b/c").text, "t")
            # To a file: the document is there, or tdctl says it is not.
            out_path = os.path.join(work, "out.xml")
            rc, out, err = run(
                "--host", HOST, "xml", "write", program_path(path), program_path(out_path)
            )
            self.assertEqual((rc, err), (0, ""))
            with open(out_path, encoding="utf-8") as f:
                self.assertEqual(ElementTree.fromstring(f.read()).tag, "a")
            nowhere = program_path(os.path.join(work, "no-such-folder", "out.xml"))
            rc, out, err = run("--host", HOST, "xml", "write", program_path(path), nowhere)
            self.assertEqual((rc, out), (1, ""))
            self.assertEqual(reason(err), f"tdctl: xml write: {nowhere} was not written")
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_failing_result_is_reported(self):
        self.control("fault 4 reply 0540008000000000")  # result E_FAIL for command 4
        try:
            rc, out, err = run("--host", HOST, "call", "10", "3")
        finally:
            self.control("clear")
        self.assertEqual(rc, 1)
        self.assertIn("result 0x80004005 E_FAIL", out)
        self.assertEqual(reason(err), "tdctl: Api10 (ordinal 10) returned 0x80004005 E_FAIL")

    def test_alarms_as_they_arrive(self):
        # With --count the tool ends once it has printed the last alarm, which
        # can be before the library has acknowledged that alarm: the exit ends
        # the alarm thread. So the last alarm only ends the run, and the
        # acknowledgements are checked on the alarms before it.
        p = subprocess.Popen(
            command(["--host", HOST, "--json", "alarms", "--count", "3", "--seconds", "60"]),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=run_env,
        )
        try:
            first = json.loads(p.stdout.readline().decode())
            self.assertEqual((first["event"], first["receiver"]), ("listening", 1))
            for line, answer in (
                ("alarm 1 5 7", "ok ack=0 "),
                ("alarm 2 0 0", "ok sent "),  # not an alarm: nothing comes back
                ("alarm 1 -6 8", "ok ack=0 "),
            ):
                got = self.control(line)
                self.assertTrue(got.startswith(answer), f"{line} -> {got}")
            self.control("alarm 1 0 0")
            out, err = p.communicate(timeout=RUN_TIMEOUT)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertEqual(p.returncode, 0, err)
        *alarms, closing = [json.loads(line) for line in out.decode().splitlines() if line.strip()]
        self.assertEqual(
            (closing["event"], closing["end"], closing["received"]), ("end", "count", 3)
        )
        self.assertEqual(
            [(a["kind"], a["wparam"], a["lparam"]) for a in alarms],
            [(1, 5, 7), (1, -6, 8), (1, 0, 0)],
        )
        self.assertRegex(alarms[0]["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")

    def test_alarms_end_after_seconds(self):
        start = time.monotonic()
        rc, out, err = run("--host", HOST, "alarms", "--seconds", "1")
        self.assertEqual((rc, err), (0, ""))
        self.assertLess(time.monotonic() - start, 30)
        self.assertTrue(out.splitlines()[0].startswith("listening for alarms from 127.0.0.1"))
        self.assertEqual(out.splitlines()[-1], "0 alarms received")


def program_path(path):
    """`path` as the program under test names it: through drive Z: under Wine."""
    return "Z:" + path.replace("/", "\\") if opts.wine else path


WINE_RUN = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-run"
)


def native_only(test):
    """Marks a test of what only the native program can be shown to do (under
    Wine a terminal's SIGINT never reaches the program as a console Ctrl-C):
    the Windows build's run leaves it out rather than counting it as run."""
    test.native_only = True
    return test


def leave_out_native_only_tests(module):
    for case in vars(module).values():
        if isinstance(case, type) and issubclass(case, unittest.TestCase):
            for name, test in list(vars(case).items()):
                if getattr(test, "native_only", False):
                    delattr(case, name)


def private_wine_prefix():
    """A copy of the tests' Wine prefix whose wineserver starts in this namespace."""
    prefix = tempfile.mkdtemp(prefix="tdctl-wine.")
    subprocess.run([WINE_RUN, "--copy-prefix", prefix], check=True)
    return prefix


def main(description=__doc__):
    """Runs the test cases of the __main__ module (this one, or a test file
    that uses these helpers) against --tdctl and --tdhost."""
    global opts
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--tdctl", required=True)
    ap.add_argument("--tdhost", required=True)
    ap.add_argument("--wine")
    ap.add_argument("--library", help="the library file the program loads (TDAPI.dll, libtdapi.so)")
    opts, rest = ap.parse_known_args()
    if not os.path.exists(opts.tdhost):
        print(
            f"{os.path.basename(sys.argv[0])}: no native tdhost at {opts.tdhost} "
            "(build the native preset first)",
            file=sys.stderr,
        )
        return 1
    prefix = None
    if opts.wine:
        leave_out_native_only_tests(sys.modules["__main__"])
        prefix = private_wine_prefix()
        run_env.update(TD_WINEPREFIX=prefix, TD_WINE_ISOLATE="0")
    try:
        result = unittest.main(
            module="__main__", argv=[sys.argv[0]] + rest, exit=False, verbosity=2
        ).result
    finally:
        if prefix:
            subprocess.run(
                ["wineserver", "-k"],
                env=dict(os.environ, WINEPREFIX=prefix),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                timeout=60,
            )
            shutil.rmtree(prefix, ignore_errors=True)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
