#!/usr/bin/env python3
"""The conventions of the built tdctl: usage, options refused where they do
not belong, --version, --port, the host from TDAPI_HOST or a name, finding an
export with list and help, outputs in words (statuses, handles, hex dumps),
the text capacity at its limit, the manual page and the bash completion,
Ctrl-C in call --interval, a search whose broadcast has no route, and xml
read and write following a document's elements.

  ux_test.py --tdctl PROGRAM --tdhost NATIVE_TDHOST [--wine WINE_RUN]

The program runner, the Wine prefix and the helpers are cli_test.py's.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_test as cli  # noqa: E402

HOST = cli.HOST
CONTROL_PORT = cli.CONTROL_PORT


def run(*args):
    # TDAPI_HOST of the machine running the tests must not choose the host.
    return cli.run(*args, env={"TDAPI_HOST": ""})


class CommandLine(unittest.TestCase):
    """Command lines that need no host."""

    def test_no_arguments_prints_the_usage(self):
        rc, out, err = run()
        self.assertEqual((rc, out), (2, ""))
        self.assertIn("Usage: tdctl [options] COMMAND", err)

    def test_wrong_lines_are_refused_with_a_reason(self):
        cases = [
            (("-j",), "tdctl: unknown option -j (see tdctl --help)"),
            (("-j", "list"), "tdctl: unknown option -j (see tdctl --help)"),
            (
                ("--count", "3", "probe"),
                "tdctl: --count is not an option of probe (only of: alarms call)",
            ),
            (
                ("list", "--handle"),
                "tdctl: --handle is not an option of list (only of: upload download query-file)",
            ),
            (("--json",), "tdctl: no COMMAND (see tdctl --help)"),
            (
                ("--port", "5567", "probe"),
                "tdctl: --port 5567: the library connects to port 5566 of the host and to no other",
            ),
            (("completion", "zsh"), "tdctl: completion takes the shell: tdctl completion bash"),
            (("help", "--man", "call"), "tdctl: help --man takes no COMMAND"),
            # After the command too, a dash word is an option (call's
            # operands excepted).
            (("probe", "-x"), "tdctl: unknown option -x (see tdctl --help)"),
            (("ls", "-l"), "tdctl: unknown option -l (see tdctl --help)"),
        ]
        for args, expected in cases:
            rc, out, err = run(*args)
            self.assertEqual(rc, 2, args)
            self.assertEqual(cli.reason(err), expected, args)

    def test_version(self):
        rc, out, err = run("--version")
        self.assertEqual((rc, err), (0, ""))
        self.assertRegex(out, r"^tdctl \d+\.\d+\.\d+\n$")

    def test_unknown_names_do_not_reach_the_library(self):
        for env, args in (
            ({}, ("--host", "no-such-host.invalid", "probe")),
            ({"TDAPI_HOST": "no-such-host.invalid"}, ("info",)),
        ):
            rc, out, err = cli.run(*args, env=env)
            self.assertEqual(rc, 2, args)
            self.assertEqual(
                cli.reason(err),
                "tdctl: no-such-host.invalid: the name does not resolve to an IPv4 " "address",
                args,
            )

    def test_list_finds_exports_whatever_the_case(self):
        for text in ("openlink", "OPENLINK", "1901", "0x76d"):
            rc, out, _ = run("list", text)
            self.assertEqual(rc, 0, text)
            self.assertEqual(len(out.splitlines()), 2, (text, out))
            self.assertIn("OpenLink", out)
        rc, out, _ = run("list", "Api")
        lines = out.splitlines()
        self.assertTrue(lines[0].startswith("  ord  name"), lines[0])
        # Aligned: the arguments column starts at one place in every line.
        column = lines[0].index("arguments")
        for line in lines[1:]:
            self.assertNotEqual(line[column - 2 : column], "", line)
            self.assertEqual(line[column - 2 : column], "  ", line)
            self.assertNotEqual(line[column], " ", line)
        row = next(line for line in lines if re.match(r"\s+226\s", line))
        self.assertEqual(row.split()[:4], ["226", "Api226", "95", "text"])
        # A command code finds the rows that send it.
        rc, out, _ = run("list", "95")
        self.assertIn("Api226", out)
        # Nothing found is a failed search, as grep's.
        rc, out, err = run("list", "NOMATCH")
        self.assertEqual((rc, out), (1, ""))
        self.assertEqual(cli.reason(err), "tdctl: no export matches NOMATCH")

    def test_a_search_without_a_route_for_its_broadcast(self):
        # The namespace has only its loopback: 255.255.255.255 has no route.
        start = time.monotonic()
        rc, out, err = run("discover", "SN-0042")
        self.assertEqual((rc, out), (1, ""))
        self.assertEqual(
            cli.reason(err),
            "tdctl: discover: the search's broadcast to 255.255.255.255:8000 cannot be sent "
            "(network unreachable: this machine has no route for it)",
        )
        self.assertLess(time.monotonic() - start, 10, "said at once, without 15 attempts")

    def test_help_points_to_what_call_accepts(self):
        rc, out, _ = run("help", "call")
        self.assertEqual(rc, 0)
        for notation in (
            "index",
            "&rec<S>",
            "&u8",
            "&u16",
            "&u32",
            "fn<completion>",
            "arr<S>",
            "buf<S>",
            "transfer",
            "&transfer",
            "&link",
        ):
            self.assertRegex(out, r"\n  " + re.escape(notation) + r" ", notation)
        cases = [
            ("39", "use: tdctl alarms"),
            ("40", "or: tdctl alarms"),
            ("421", "use: tdctl upload"),
            ("1434", "use: tdctl download"),
            ("440", "or: tdctl query-file"),
            ("422", "use: tdctl upload or download"),
        ]
        for ordinal, expected in cases:
            rc, out, _ = run("call", ordinal, "--help")
            self.assertEqual(rc, 0, ordinal)
            self.assertIn(expected, out, ordinal)
        rc, out, err = run("call", "421", "a", "b")
        self.assertEqual(rc, 2)
        self.assertEqual(
            cli.reason(err),
            "tdctl: UploadFile (ordinal 421) takes a transfer of this process; " "use tdctl upload",
        )

    def test_manual_page_and_completion(self):
        rc, page, _ = run("help", "--man")
        self.assertEqual(rc, 0)
        self.assertRegex(page, r'^\.TH TDCTL 1 "\d{4}-\d\d-\d\d" "tdctl \d+\.\d+\.\d+" ')
        for section in (
            "NAME",
            "SYNOPSIS",
            "DESCRIPTION",
            "OPTIONS",
            "JSON OUTPUT",
            "EXIT STATUS",
            "ENVIRONMENT",
            "EXAMPLES",
        ):
            self.assertIn(f"\n.SH {section}\n", page)
        self.assertIn(".SS call\n", page)
        # What the help's tables hold, the page holds: every option, exit
        # status and variable of the overview.
        rc, overview, _ = run("--help")
        for option in re.findall(r"^  (--[a-z-]+)", overview, re.M):
            self.assertIn("\n.B " + option.replace("-", "\\-"), page, option)
        for code in re.findall(r"^  (\d+) ", overview, re.M):
            self.assertIn(f"\n.B {code}\n", page, code)
        for variable in ("TDAPI_HOST", "TDAPI_EXTENSION"):
            self.assertIn(f"\n.B {variable}\n", page)
        rc, script, _ = run("completion", "bash")
        self.assertEqual(rc, 0)

        def complete(*words, cwd=None):
            # compopt works only while bash completes a line; here it says
            # what it was asked.
            line = " ".join(words)
            probe = (
                script
                + '\ncompopt() { asked+="compopt $*;"; }'
                + "\nCOMP_WORDS=("
                + line
                + ")\nCOMP_CWORD="
                + str(len(words) - 1)
                + '\n_tdctl\nprintf \'%s\\n\' "${COMPREPLY[@]}"\necho "$asked" >&2\n'
            )
            p = subprocess.run(
                ["bash", "--norc", "--noprofile"],
                input=probe.encode(),
                capture_output=True,
                timeout=30,
                cwd=cwd,
            )
            self.assertEqual(p.returncode, 0, p.stderr)
            return [w for w in p.stdout.decode().split("\n") if w], p.stderr.decode()

        self.assertEqual(complete("tdctl", "ala")[0], ["alarms"])
        self.assertEqual(complete("tdctl", "alarms", "--co")[0], ["--count"])
        self.assertEqual(complete("tdctl", "--host", "h", "probe", "--co")[0], [])
        self.assertEqual(complete("tdctl", "call", "OpenL")[0], ["OpenLink"])
        self.assertEqual(complete("tdctl", "help", "query")[0], ["query-file"])
        self.assertEqual(complete("tdctl", "help", "js")[0], ["json"])
        # Files as bash completes file names: a directory gets no space after
        # it, so its path can go on; a name with a blank stays one word.
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "jobs"))
            for name in ("job.nc", "job 2.nc"):
                open(os.path.join(folder, name), "w").close()
            names, asked = complete("tdctl", "upload", "jo", cwd=folder)
            self.assertEqual(sorted(names), ["job 2.nc", "job.nc", "jobs"])
            self.assertIn("compopt -o filenames", asked)


class WithHost(unittest.TestCase):
    """Against the simulator."""

    @classmethod
    def setUpClass(cls):
        cls.host, cls.ready = cli.start_host(
            ["--address", HOST, "--control", f"{HOST}:{CONTROL_PORT}"]
        )

    @classmethod
    def tearDownClass(cls):
        cli.stop_host(cls.host, cls.ready)

    def test_host_from_the_variable_a_name_and_the_port(self):
        answers = f"{HOST}:5566: a controller host answers"
        for env, args in (
            ({"TDAPI_HOST": HOST}, ("probe",)),
            ({"TDAPI_HOST": "localhost"}, ("probe",)),
            ({}, ("--host", "localhost", "probe")),
            ({"TDAPI_HOST": "no-such-host.invalid"}, ("--host", HOST, "probe")),
            ({}, ("--host", HOST, "--port", "5566", "probe")),
        ):
            rc, out, err = cli.run(*args, env=env)
            self.assertEqual((rc, err), (0, ""), (env, args))
            self.assertIn(answers, out, (env, args))
        rc, out, _ = cli.run("--json", "call", "10", "3", env={"TDAPI_HOST": "localhost"})
        self.assertEqual(json.loads(out)["host"], HOST)

    def test_statuses_handles_and_records_in_words(self):
        rc, out, err = run("--host", HOST, "call", "ProbeHost", HOST, "1000")
        self.assertEqual((rc, err), (0, ""))
        self.assertIn("a4 &u16 = 0 ok (TCP_OK)", out)
        # Nothing listens on 127.0.0.9: the status of the probe is named.
        rc, out, _ = run("--host", HOST, "--json", "call", "ProbeHost", "127.0.0.9", "1000")
        self.assertEqual(rc, 1)
        status = json.loads(out)["outputs"][1]
        self.assertEqual((status["statusName"], status["statusText"]), ("TCP_REFUSED", "refused"))
        rc, out, _ = run("--host", HOST, "call", "OpenLink", HOST, "1000")
        self.assertEqual(rc, 0)
        self.assertIn("a2 &link = a connection handle (closed when tdctl ends)", out)
        link = next(line for line in out.splitlines() if "&link" in line)
        self.assertNotIn("0x", link)
        rc, out, _ = run("--host", HOST, "call", "5", "1", "2")
        self.assertEqual(rc, 0)
        self.assertRegex(out, r"a2 buf<4> = \d+ records of 4 bytes\n      00000000: ")

    @cli.native_only
    def test_ctrl_c_ends_a_repeated_call(self):
        # The first call's two lines, then Ctrl-C in the pause.
        rc, shown, err = cli.run_interrupted(
            ["--host", HOST, "call", "10", "3", "--interval", "200"], terminal=True, lines=2
        )
        # 130, as a shell reports a program Ctrl-C ended, and the line the
        # terminal echoed ^C into is ended for the prompt.
        self.assertEqual(rc, 130, shown + err)
        self.assertTrue(shown.replace("\r\n", "\n").endswith(")\n\n"), shown)

    def test_xml_follows_the_elements_and_says_what_it_could_not_write(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.xml")
            # Instructions without data (a name and no value, as an end tag
            # has) before the root and between siblings; a C1 control in a
            # text, which XML allows and some terminals obey.
            with open(source, "w", encoding="utf-8") as f:
                f.write("<?start?><a><b>x\u009b2J</b><?mid?><c/></a>")
            rc, out, err = run("--host", HOST, "xml", "read", cli.program_path(source))
            self.assertEqual((rc, err), (0, ""))
            self.assertEqual(out.splitlines(), ["a", '  b: "x\\u009b2J"', "  c"])
            written = os.path.join(folder, "out.xml")
            rc, out, err = run(
                "--host", HOST, "xml", "write", cli.program_path(source), cli.program_path(written)
            )
            self.assertEqual((rc, err), (0, ""))
            with open(written, encoding="utf-8") as f:
                self.assertEqual(
                    re.sub(r"\s+", "", f.read().split("?>", 1)[1]), "<a><b>x\u009b2J</b><c/></a>"
                )
            # The writer saves without a result: tdctl looks at the file.
            nowhere = os.path.join(folder, "no-such-folder", "out.xml")
            rc, out, err = run(
                "--host", HOST, "xml", "write", cli.program_path(source), cli.program_path(nowhere)
            )
            self.assertEqual((rc, out), (1, ""))
            self.assertEqual(
                cli.reason(err),
                f"tdctl: xml write: {cli.program_path(nowhere)} was not written",
            )

    def test_text_capacity_at_its_limit(self):
        rc, out, err = run("--host", HOST, "call", "45", "524286")
        self.assertEqual((rc, err), (0, ""), out)
        rc, out, err = run("--host", HOST, "call", "45", "524287")
        self.assertEqual(rc, 2)
        self.assertEqual(
            cli.reason(err), "tdctl: a1 (tbuf): '524287' is not an integer from 0 to 524286"
        )


if __name__ == "__main__":
    sys.exit(cli.main(__doc__))
