#!/usr/bin/env python3
"""Writes tdctl's list of handle twins from the export table.

Each twin (1000 + N, and 1000 + each alias of N) becomes one line
  TD_TWIN(twin ordinal, ordinal N, twin function, "signature")
so that tdctl can describe and call twins without a list kept by hand: the
descriptor rows of the library name the row functions only.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gen"))

from table import TWIN_OFFSET, TableError, read_table  # noqa: E402


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def generate(rows):
    out = ["// Generated from src/api/exports.tbl by tools/tdctl/twins.py: do not edit.",
           "// TD_TWIN(twin ordinal, ordinal of its row, twin function, signature)"]
    lines = []
    for row in rows:
        if not row.twin:
            continue
        signature = "link" if row.signature.startswith("none") else "link, " + row.signature
        for ordinal in [row.ordinal] + row.aliases:
            lines.append((TWIN_OFFSET + ordinal,
                          f"TD_TWIN({TWIN_OFFSET + ordinal}, {ordinal}, {row.twin_name}, "
                          f"{c_string(signature)})"))
    out += [text for _, text in sorted(lines)]
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--table", required=True)
    ap.add_argument("--out", required=True)
    opts = ap.parse_args()
    try:
        rows, _ = read_table(opts.table)
    except TableError as e:
        print(f"twins.py: {e}", file=sys.stderr)
        return 1
    text = generate(rows)
    try:
        with open(opts.out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(opts.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
