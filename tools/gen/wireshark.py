#!/usr/bin/env python3
"""The Wireshark dissector from the command table and the export table.

  wireshark.py --rows-program PROGRAM --table src/api/exports.tbl \
      --status src/api/status.tbl --core tools/wireshark/core.lua --out tdapi.lua

PROGRAM is the build's td_command_rows, which writes the command table
(src/connection/commands.h) field by field as JSON. The output is one Lua
file that Wireshark loads as it stands: the command rows with the functions
that send each command, the result and transport status names of the status
list (src/api/status.tbl, from which the public status header is made), then
the hand-written core (tools/wireshark/core.lua), which walks those rows to
dissect requests and replies.
"""

import argparse
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import status  # noqa: E402  (the status list's reader)
import table  # noqa: E402  (the export table's reader, beside this file)
from python_rows import status_names  # noqa: E402  (the status list's names)
from exports import write_if_changed  # noqa: E402

BANNER = (
    "-- Generated from src/connection/commands.h, src/api/exports.tbl and src/api/status.tbl\n"
    "-- by tools/gen/wireshark.py; the dissector itself is tools/wireshark/core.lua below\n"
    "-- the rows. Do not edit: change the tables or core.lua and build again."
)

# A row without reply fields is answered with the result word alone.
RESULT_ONLY = [["result", 0, 0, 4]]


def senders(rows):
    """{command code: "Api10 (10, 258, twins 1010, 1258), GetRegisteredDir (87)"}:
    the exports whose remote branch sends each command."""
    by_code = {}
    for row in rows:
        if not row.command.isdigit():
            continue
        ordinals = [row.ordinal] + row.aliases
        listed = [str(o) for o in ordinals]
        if row.twin:
            listed.append("twins " + ", ".join(str(table.TWIN_OFFSET + o) for o in ordinals))
        by_code.setdefault(int(row.command), []).append(f"{row.name} ({', '.join(listed)})")
    return {code: ", ".join(names) for code, names in by_code.items()}


def lua_fields(fields):
    return (
        "{"
        + ", ".join(f'{{"{op}", {arg}, {count}, {size}}}' for op, arg, count, size in fields)
        + "}"
    )


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render(commands, sent_by, results, statuses, core):
    out = [BANNER, "", "-- Command code -> its row: what sends it, the request fields behind the"]
    out += [
        "-- command word and the reply fields, each {op, argument, count argument, size}",
        "-- as the command table has them.",
        "local COMMANDS = {",
    ]
    for row in commands:
        code = row["code"]
        reply = row["reply"] or RESULT_ONLY
        out.append(f"  [{code}] = {{sent_by = {lua_string(sent_by.get(code, ''))},")
        out.append(f"    request = {lua_fields(row['request'])},")
        out.append(f"    reply = {lua_fields(reply)}}},")
    out.append("}")
    out += [
        "",
        "-- Results (unsigned 32-bit) and transport statuses by value.",
        "local RESULTS = {",
    ]
    out += [f'  [0x{value & 0xFFFFFFFF:08X}] = "{name}",' for name, value in results.items()]
    out += ["}", "local STATUSES = {"]
    out += [f'  [0x{value:04X}] = "{name}",' for name, value in statuses.items()]
    out += ["}", ""]
    return "\n".join(out) + "\n" + core


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows-program", required=True, help="writes the command table as JSON")
    parser.add_argument("--table", required=True, help="src/api/exports.tbl")
    parser.add_argument("--status", required=True, help="src/api/status.tbl")
    parser.add_argument("--core", required=True, help="tools/wireshark/core.lua")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        rows, _ = table.read_table(args.table)
    except table.TableError as error:
        sys.exit(f"wireshark.py: {error}")
    dump = subprocess.run([args.rows_program], check=True, capture_output=True, text=True)
    commands = json.loads(dump.stdout)
    try:
        results, statuses = status_names(args.status)
    except status.ListError as error:
        sys.exit(f"wireshark.py: {error}")
    with open(args.core, encoding="utf-8") as f:
        core = f.read()
    write_if_changed(args.out, render(commands, senders(rows), results, statuses, core))


if __name__ == "__main__":
    main()
