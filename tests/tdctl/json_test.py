#!/usr/bin/env python3
"""tdctl's --json output held to one schema, run inside a private network
namespace (scripts/netns-run): a table of command lines, every command with
success and failure, each run with --json (every line it prints checked
against the schema of its command, "ok" true exactly when the exit status is
0) and without (the same exit status, no JSON on standard output, the reason
alone on standard error). The schema's members are those `tdctl help json`
names.

  json_test.py --tdctl PROGRAM --tdhost NATIVE_TDHOST [--wine WINE_RUN]

The program runner, the Wine prefix and the helpers are cli_test.py's.
"""
import json
import os
import re
import shutil
import sys
import tempfile
import unittest

import jsonschema

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_test as cli  # noqa: E402

HOST = cli.HOST
NO_HOST = "127.0.0.9"
CONTROL_PORT = 5573

TEXT, INT = {"type": "string"}, {"type": "integer"}
BOOL, ARRAY = {"type": "boolean"}, {"type": "array"}

# The members every object begins with; "error" exactly when ok is false.
COMMON = {"command": TEXT, "ok": BOOL, "result": INT, "resultName": TEXT, "error": TEXT}


def shape(required, optional=None):
    """The schema of one kind of object: the common members and `required`
    (name: schema) always, `optional` where they apply, nothing else."""
    properties = dict(COMMON, **required, **(optional or {}))
    return {
        "type": "object",
        "properties": properties,
        "required": ["command", "ok", "result", "resultName", *required],
        "additionalProperties": False,
        "if": {"properties": {"ok": {"const": False}}},
        "then": {"required": ["error"]},
        "else": {"not": {"required": ["error"]}},
    }


def records(items):
    """An array of objects with exactly `items` (name: schema), some optional
    (a name ending in ?)."""
    properties = {name.rstrip("?"): s for name, s in items.items()}
    required = [name for name in items if not name.endswith("?")]
    return {
        "type": "array",
        "items": {
            "type": "object",
            "properties": properties,
            "required": required,
            "additionalProperties": False,
        },
    }


OUTPUT = {"type": "object", "required": ["arg", "kind"]}
TRANSFER = {
    "host": TEXT,
    "local": TEXT,
    "remote": TEXT,
    "handle": BOOL,
    "bytes": INT,
    "total": INT,
    "milliseconds": INT,
    "resultText": TEXT,
    "interrupted": BOOL,
    "kept": TEXT,
}
SCHEMAS = {
    "refusal": shape({}),
    "probe": shape(
        {
            "host": TEXT,
            "port": INT,
            "status": INT,
            "statusName": TEXT,
            "statusText": TEXT,
            "param": INT,
        }
    ),
    "call": shape(
        {
            "host": TEXT,
            "ordinal": INT,
            "name": TEXT,
            "signature": TEXT,
            "count": BOOL,
            "outputs": dict(ARRAY, items=OUTPUT),
        },
        {"call": INT, "status": INT, "statusName": TEXT},
    ),
    "call --help": shape(
        {"ordinal": INT, "name": TEXT, "signature": TEXT, "callable": BOOL, "inputs": TEXT},
        {"use": TEXT},
    ),
    "info": shape({"host": TEXT, "mode": TEXT, "connected": BOOL, "address": TEXT}),
    "alarms": shape(
        {"event": {"enum": ["listening", "alarm", "end"]}},
        {
            "host": TEXT,
            "receiver": INT,
            "kind": INT,
            "wparam": INT,
            "lparam": INT,
            "time": TEXT,
            "end": {"enum": ["count", "seconds", "interrupted", "host gone"]},
            "received": INT,
        },
    ),
    "list": shape(
        {
            "rows": records(
                {
                    "ordinal": INT,
                    "name": TEXT,
                    "signature": TEXT,
                    "aliasOf?": INT,
                    "command?": INT,
                    "twin?": INT,
                }
            )
        }
    ),
    "demo": shape({"steps": records({"step": TEXT, "ok": BOOL, "detail": TEXT})}),
    "upload": shape(TRANSFER),
    "download": shape(TRANSFER),
    "query-file": shape(
        {
            "host": TEXT,
            "type": INT,
            "ordinal": INT,
            "path": TEXT,
            "status": INT,
            "statusName": TEXT,
            "statusText": TEXT,
        },
        {"answer": INT},
    ),
    "discover": shape(
        {
            "serial": TEXT,
            "status": INT,
            "statusName": TEXT,
            "address": TEXT,
            "answer": TEXT,
            "text": TEXT,
        }
    ),
    "init-settings": shape({"mode": TEXT, "host": TEXT, "text": TEXT}),
    "ls": shape(
        {
            "directory": TEXT,
            "entries": records(
                {"type": {"enum": ["dir", "file"]}, "size": INT, "time": TEXT, "name": TEXT}
            ),
        }
    ),
    "df": shape({"freeBytes": {"type": "string", "pattern": "^[0-9]+$"}}),
    "os": shape({"name": TEXT, "major": INT, "minor": INT}),
    "restart": shape({"where": TEXT, "parameters": TEXT}),
    "xml read": shape(
        {
            "action": {"const": "read"},
            "file": TEXT,
            "elements": records(
                {"depth": INT, "name": TEXT, "attributes": {"type": "object"}, "text": TEXT}
            ),
        }
    ),
    "xml write": shape(
        {"action": {"const": "write"}, "file": TEXT, "elements": INT, "xml": TEXT},
        {"written": TEXT},
    ),
}
# The commands of the table's lines.
COMMANDS = ("probe", "call", "info", "alarms", "list", "upload", "download", "query-file")
COMMANDS += ("ls", "df", "os", "restart", "help", "demo", "discover", "init-settings", "xml")
# The alarm events' own members.
ALARM_EVENTS = {
    "listening": {"host", "receiver"},
    "alarm": {"kind", "wparam", "lparam", "time"},
    "end": {"end", "received"},
}


def check_lines(test, args, rc, out, err, kind):
    """Every JSON line of one run against the schema of `kind`; ok true
    exactly when the run ended with 0, and the error the reason said."""
    lines = [json.loads(line) for line in out.splitlines() if line.strip()]
    test.assertTrue(lines, err)
    command = next(a for a in args if a in COMMANDS)
    for obj in lines:
        jsonschema.validate(obj, SCHEMAS[kind])
        test.assertEqual(obj["command"], command)
        if kind == "alarms":
            own = set(obj) - set(COMMON)
            test.assertEqual(own - {"event"}, ALARM_EVENTS[obj["event"]], obj)
    test.assertEqual(lines[-1]["ok"], rc == 0, lines[-1])
    if rc != 0:
        test.assertEqual("tdctl: " + lines[-1]["error"], cli.reason(err))


class WithoutHost(unittest.TestCase):
    """The commands that bring their own hosts or need none."""

    def test_demo_discover_and_init_settings(self):
        # The namespace has no route for the search's broadcast, and no
        # settings file is registered.
        for args, status, kind in (
            (("demo",), 0, "demo"),
            (("discover", "SN-7"), 1, "refusal"),
            (("init-settings",), 1, "init-settings"),
        ):
            with self.subTest(args=args):
                rc, out, err = cli.run("--json", *args)
                self.assertEqual(rc, status, out + err)
                check_lines(self, args, rc, out, err, kind)


class JsonShape(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.mkdtemp(prefix="tdctl-json-files.")
        cls.local = tempfile.mkdtemp(prefix="tdctl-json-local.")
        with open(os.path.join(cls.files, "job.nc"), "wb") as f:
            f.write(b"G0 X0\n" * 1000)
        cls.xml = os.path.join(cls.local, "tool.xml")
        with open(cls.xml, "w", encoding="utf-8") as f:
            f.write('<tools><tool id="T1">Drill</tool><tool id="T2"/></tools>')
        cls.bad_xml = os.path.join(cls.local, "bad.xml")
        with open(cls.bad_xml, "w", encoding="utf-8") as f:
            f.write("<tools><tool></tools>")
        cls.upload = os.path.join(cls.local, "up.nc")
        with open(cls.upload, "wb") as f:
            f.write(b"G1 X5\n")
        cls.host, cls.ready = cli.start_host(
            [
                "--address",
                HOST,
                "--control",
                f"{HOST}:{CONTROL_PORT}",
                "--files",
                cls.files,
                "--listing",
                cls.files,
            ]
        )

    @classmethod
    def tearDownClass(cls):
        cli.stop_host(cls.host, cls.ready)
        for path in (cls.files, cls.local):
            shutil.rmtree(path, ignore_errors=True)

    def control(self, line):
        answer = cli.control_line(CONTROL_PORT, line)
        self.assertTrue(answer.startswith("ok"), f"{line} -> {answer}")

    def run_case(self, args, faults, json_mode):
        self.control("clear")
        for fault in faults:
            self.control(fault)
        try:
            return cli.run(
                *(("--json",) if json_mode else ()),
                *args,
                env={"TDAPI_HOST": HOST},
            )
        finally:
            self.control("clear")

    def test_every_command_success_and_failure(self):
        local = cli.program_path
        down = local(os.path.join(self.local, "down.nc"))
        missing = local(os.path.join(self.local, "missing.nc"))
        # (command line, control lines before it, exit status, schema[, exit
        # status without --json where it differs])
        cases = [
            (("probe",), [], 0, "probe"),
            (("--host", NO_HOST, "probe"), [], 3, "probe"),
            (("call", "9", "3", "42"), [], 0, "call"),
            (("call", "10", "3", "--interval", "50", "--count", "2"), [], 0, "call"),
            (("call", "10", "3"), ["fault 4 reply 0540008000000000"], 1, "call"),
            (("--timeout", "500", "call", "10", "3"), ["fault 4 silence"], 4, "call"),
            (("call", "10", "--help"), [], 0, "call --help"),
            (("call", "9999"), [], 2, "refusal"),
            (("info",), [], 0, "info"),
            (("--host", NO_HOST, "info"), [], 3, "refusal"),
            (("alarms", "--seconds", "1"), [], 0, "alarms"),
            (("list", "OpenLink"), [], 0, "list"),
            (("list", "NOMATCH"), [], 1, "list"),
            (("upload", local(self.upload), "up.nc"), [], 0, "upload"),
            (("upload", missing, "up.nc"), [], 1, "refusal"),
            (("download", "job.nc", down), [], 0, "download"),
            (("download", "job.nc", down), ["file-fault corrupt once"], 5, "download"),
            (
                ("--keep-partial", "download", "job.nc", down),
                ["file-fault cut once"],
                5,
                "download",
            ),
            (("query-file", "2", "job.nc"), [], 0, "query-file"),
            (("query-file", "2", "job.nc"), ["file-fault wrong-type once"], 1, "query-file"),
            (("query-file", "9", "job.nc"), [], 2, "refusal"),
            (("ls",), [], 0, "ls"),
            (("ls", "no-such"), [], 1, "ls"),
            (("df",), [], 0, "df"),
            (("os",), [], 0, "os"),
            (("restart", "--d", "1", "--t", "5", "--yes"), [], 0, "restart"),
            # Nobody to ask: standard input is no terminal. Without --json the
            # question is put, and an empty answer is no.
            (("restart", "--d", "1", "--t", "5"), [], 2, "refusal", 1),
            (("xml", "read", local(self.xml)), [], 0, "xml read"),
            (("xml", "read", local(self.bad_xml)), [], 1, "refusal"),
            (("xml", "read", missing), [], 1, "refusal"),
            (("xml", "write", local(self.xml)), [], 0, "xml write"),
            (("xml", "write", local(self.xml), down), [], 0, "xml write"),
            # help has no --json.
            (("help",), [], 2, "refusal", 0),
        ]
        for args, faults, status, kind, *text_status in cases:
            with self.subTest(args=args, faults=faults):
                rc, out, err = self.run_case(args, faults, True)
                self.assertEqual(rc, status, out + err)
                check_lines(self, args, rc, out, err, kind)
                # Without --json: the same end, nothing of JSON, one reason.
                rc, out, err = self.run_case(args, faults, False)
                self.assertEqual(rc, text_status[0] if text_status else status, out + err)
                self.assertFalse(out.lstrip().startswith("{"), out)
                if rc != 0:
                    cli.reason(err)

    def test_the_help_names_every_member(self):
        rc, text, _ = cli.run("help", "json")
        self.assertEqual(rc, 0)
        words = set(re.findall(r"[A-Za-z]+", text))
        for kind, schema in SCHEMAS.items():
            for member in schema["properties"]:
                self.assertIn(member, words, kind)


if __name__ == "__main__":
    sys.exit(cli.main(__doc__))
