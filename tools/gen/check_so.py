#!/usr/bin/env python3
"""Checks the built libtdapi.so against the export table.

  check_so.py --table src/api/exports.tbl --so build/native/src/api/libtdapi.so

Fails unless the dynamic symbols the library defines are exactly the
table's function names (handle twins included), the XML classes' members
under the Itanium names the member lines give (a constructor's and
destructor's base-object variants C2/D2 beside C1/D1) and TdApiByOrdinal:
no runtime, template or helper symbol leaks out.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from table import TableError, read_table  # noqa: E402
from members import itanium_names  # noqa: E402

RESOLVER = "TdApiByOrdinal"


def defined_dynamic_symbols(path):
    out = subprocess.run(
        ["nm", "-D", "--defined-only", path], check=True, capture_output=True, text=True
    ).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.add(parts[2].split("@")[0])
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--so", required=True)
    opts = ap.parse_args()
    try:
        members = []
        rows, _ = read_table(opts.table, members=members)
    except TableError as e:
        print(f"check_so.py: {e}", file=sys.stderr)
        return 1
    expected = {RESOLVER}
    for row in rows:
        expected.add(row.name)
        if row.twin:
            expected.add(row.twin_name)
    for m in members:
        expected.update(itanium_names(m))
    found = defined_dynamic_symbols(opts.so)
    missing, extra = sorted(expected - found), sorted(found - expected)
    if missing:
        print(f"check_so.py: names in the table but not exported: {missing}", file=sys.stderr)
    if extra:
        print(f"check_so.py: exported but not in the table: {extra}", file=sys.stderr)
    if not missing and not extra:
        print(f"{len(found)} symbols exported, exactly the table's")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
