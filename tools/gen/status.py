#!/usr/bin/env python3
"""The result codes and transport statuses from their one list.

src/api/status.tbl has one row per code; from it come the public header
include/tdapi/tdapi_status.h (checked in, since applications and the
library's own code compile against it), the rows tdctl expands for its names
and words (status_rows.inc), and the names of the Python binding
(python_rows.py reads the list through read_list).

  status.py --list src/api/status.tbl --out DIR       # DIR/status_rows.inc
  status.py --list src/api/status.tbl --header FILE   # writes the header
  status.py --list src/api/status.tbl --check FILE    # fails when FILE is stale

--check exits 1 with the command that refreshes the header when the checked-in
file differs from what the list gives.
"""

import argparse
import os
import re
import sys
from dataclasses import dataclass

# "status TCP_BAD_CRC 0x6000 a frame whose ... | frame with a bad CRC"
ROW = re.compile(r"^(result|status)\s+([A-Z][A-Z0-9_]*)\s+(0x[0-9A-Fa-f]+u?|\d+u?)\s+(.+)$")
# Statuses are 16-bit.
STATUS_LIMIT = 0xFFFF

HEADER_TOP = """\
/*
 * TDAPI — the two kinds of failure report, on their own so that code which
 * needs only the codes does not take in every declaration. tdapi.h includes
 * this header.
 *
 * Results (TDRESULT) are what the exported functions return: signed 32-bit
 * values in the COM manner, negative for a failure. A few functions return a
 * count or a flag instead; their declarations say so. Results of the
 * controller component or of the controller host are handed back unchanged.
 *
 * Transport statuses (TdTransportStatus) are the unsigned 16-bit codes of the
 * network layer: 0 is success. The exported functions turn a nonzero status
 * into TD_E_FAIL; only ProbeHost hands the status itself to the application.
 */
#ifndef TDAPI_TDAPI_STATUS_H
#define TDAPI_TDAPI_STATUS_H

#include <stdint.h>

/* Results: signed 32-bit, in the COM manner. */
typedef int32_t TDRESULT;
"""

HEADER_BOTTOM = """\

#endif /* TDAPI_TDAPI_STATUS_H */
"""


class ListError(Exception):
    pass


@dataclass
class Code:
    kind: str  # "result" or "status"
    name: str  # S_OK, TCP_OK
    text: str  # the value as the header writes it
    value: int  # results signed, statuses unsigned
    comment: str  # what the header says
    words: str  # tdctl's words for people ("" for results)


def read_list(path):
    """(results, statuses): the list's rows in order, each a Code."""
    results, statuses, seen = [], [], set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = ROW.match(line)
            if not m:
                raise ListError(f"{path}:{number}: not 'result|status NAME VALUE comment'")
            kind, name, text, rest = m.groups()
            comment, _, words = (part.strip() for part in rest.partition("|"))
            value = int(text.rstrip("u"), 0)
            if name in seen:
                raise ListError(f"{path}:{number}: {name} twice")
            seen.add(name)
            if kind == "result":
                if value > 0xFFFFFFFF:
                    raise ListError(f"{path}:{number}: {name} is wider than 32 bits")
                if value & 0x80000000:
                    value -= 1 << 32
                if words:
                    raise ListError(f"{path}:{number}: results have no words")
                results.append(Code(kind, name, text, value, comment, ""))
            else:
                if value > STATUS_LIMIT:
                    raise ListError(f"{path}:{number}: {name} is wider than 16 bits")
                if not words:
                    raise ListError(f"{path}:{number}: {name} needs its words after '|'")
                if statuses and value <= statuses[-1].value:
                    raise ListError(f"{path}:{number}: statuses go in the order of their values")
                statuses.append(Code(kind, name, text, value, comment, words))
    for needed in ("S_OK", "E_FAIL"):
        if needed not in {r.name for r in results}:
            raise ListError(f"{path}: no result {needed}")
    if not statuses or statuses[0].value != 0:
        raise ListError(f"{path}: the first status is success, 0")
    return results, statuses


def aligned(lines):
    """(code, comment) pairs as lines whose comments start one column after
    the longest code, as the tree's format lays out trailing comments."""
    width = max(len(code) for code, _ in lines)
    return [f"{code.ljust(width)} /* {comment} */" for code, comment in lines]


def header(results, statuses):
    out = HEADER_TOP
    defines = [(f"#define TD_{r.name} ((TDRESULT){r.text})", r.comment) for r in results]
    out += "\n".join(aligned(defines)) + "\n"
    out += "\n/* Transport statuses: unsigned 16-bit, 0 is success. */\n"
    out += "enum TdTransportStatus {\n"
    last = len(statuses) - 1
    enumerators = [
        (f"  {s.name} = {s.text}{'' if i == last else ','}", s.comment)
        for i, s in enumerate(statuses)
    ]
    out += "\n".join(aligned(enumerators)) + "\n};\n"
    return out + HEADER_BOTTOM


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def status_rows(results, statuses):
    lines = [f"TD_RESULT_ROW({r.name}, {c_string(r.comment)})" for r in results]
    lines += [f"TD_STATUS_ROW({s.name}, {c_string(s.words)})" for s in statuses]
    return "\n".join(
        [
            "// Generated from src/api/status.tbl by tools/gen/status.py: do not edit.",
            "// TD_RESULT_ROW(name, comment): TD_<name> of the public header.",
            "// TD_STATUS_ROW(name, words): the TdTransportStatus <name>.",
            "#ifndef TD_RESULT_ROW",
            "#define TD_RESULT_ROW(name, comment)",
            "#endif",
            "#ifndef TD_STATUS_ROW",
            "#define TD_STATUS_ROW(name, words)",
            "#endif",
            "",
            *lines,
            "",
            "#undef TD_RESULT_ROW",
            "#undef TD_STATUS_ROW",
            "",
        ]
    )


def write_if_changed(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--list", required=True, help="src/api/status.tbl")
    ap.add_argument("--out", help="folder for status_rows.inc")
    ap.add_argument("--header", help="write the public header here")
    ap.add_argument("--check", help="the checked-in header to compare")
    ap.add_argument("--stamp", help="touched when --check passes")
    args = ap.parse_args()
    try:
        results, statuses = read_list(args.list)
    except ListError as error:
        sys.exit(f"status.py: {error}")
    text = header(results, statuses)
    if args.out:
        write_if_changed(os.path.join(args.out, "status_rows.inc"), status_rows(results, statuses))
    if args.header:
        write_if_changed(args.header, text)
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(
                    f"status.py: {args.check} does not say what {args.list} lists; refresh it:\n"
                    f"  cmake --build <build dir> --target td_refresh_status_header"
                )
        if args.stamp:
            with open(args.stamp, "w", encoding="utf-8"):
                pass


if __name__ == "__main__":
    main()
