#!/usr/bin/env python3
"""The Python binding's data module from the export table.

Writes python/tdapi/_rows.py (or --out): one entry per exported ordinal, the
rows' aliases and handle twins included, with the argument items of the
table's notation, and the result and transport status names of the public
headers. The binding builds every function's argtypes/restype from it.

  python3 tools/gen/python_rows.py --table src/api/exports.tbl \
      --include include/tdapi --out python/tdapi/_rows.py
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table  # noqa: E402  (the export table's reader, beside this file)

# "#define TD_E_FAIL ((TDRESULT)0x80004005u)" in a public header.
RESULT_DEFINE = re.compile(r"^#define\s+TD_(\w+)\s+\(\(TDRESULT\)\s*(0x[0-9A-Fa-f]+|\d+)u?\)")
# "  TCP_BAD_CRC = 0x6000," inside a header's status enumeration.
STATUS_ENUMERATOR = re.compile(r"^\s*(TCP_\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*,?")


def exports(rows):
    """(ordinal, name, items, result kind, section, twin of) for every export
    but the user extension's forwarding ones, in ordinal order. items are
    (item, record size) pairs; a twin has the connection handle in front of
    its row's items."""
    out = []
    for row in rows:
        if row.section == "extension":
            continue  # the extension's forwarding exports: doubles, texts and no results
        items = [(a.item, a.size) for a in row.args]
        result = row.result or "result"
        for ordinal in [row.ordinal] + row.aliases:
            out.append((ordinal, row.name, items, result, row.section, 0))
            if row.twin:
                out.append(
                    (
                        table.TWIN_OFFSET + ordinal,
                        row.twin_name,
                        [("link", 0)] + items,
                        result,
                        row.section,
                        ordinal,
                    )
                )
    return sorted(out)


def header_names(include_dir):
    """({name: signed result}, {name: status}) from every public header."""
    results, statuses = {}, {}
    for name in sorted(os.listdir(include_dir)):
        if not name.endswith(".h"):
            continue
        with open(os.path.join(include_dir, name), encoding="utf-8") as f:
            for line in f:
                m = RESULT_DEFINE.match(line)
                if m:
                    value = int(m.group(2), 0)
                    results[m.group(1)] = value - (1 << 32) if value & 0x80000000 else value
                    continue
                m = STATUS_ENUMERATOR.match(line)
                if m:
                    statuses[m.group(1)] = int(m.group(2), 0)
    return results, statuses


def render(entries, results, statuses):
    lines = [
        "# Generated from src/api/exports.tbl and include/tdapi/*.h by",
        "# tools/gen/python_rows.py: do not edit.",
        '"""Every export of the library as the binding binds it."""',
        "",
        "# (ordinal, name, ((item, record size), ...), result kind, section,",
        "#  ordinal of the row a handle twin belongs to, else 0)",
        "EXPORTS = (",
    ]
    for ordinal, name, items, result, section, twin_of in entries:
        item_text = "".join(f"({item!r}, {size}), " for item, size in items)
        lines.append(
            f"    ({ordinal}, {name!r}, ({item_text}), {result!r}, {section!r}, {twin_of}),"
        )
    lines.append(")")
    lines.append("")
    lines.append("# Result codes by name (signed 32-bit values).")
    lines.append("RESULTS = {")
    lines.extend(f"    {k!r}: {v}," for k, v in results.items())
    lines.append("}")
    lines.append("")
    lines.append("# Transport statuses by name.")
    lines.append("STATUSES = {")
    lines.extend(f"    {k!r}: {v}," for k, v in statuses.items())
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", required=True)
    parser.add_argument("--include", required=True, help="the folder include/tdapi")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        rows, _ = table.read_table(args.table)
    except table.TableError as error:
        sys.exit(f"python_rows.py: {error}")
    results, statuses = header_names(args.include)
    for needed in ("S_OK", "E_FAIL"):
        if needed not in results:
            sys.exit(f"python_rows.py: no TD_{needed} in {args.include}")
    text = render(exports(rows), results, statuses)
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
