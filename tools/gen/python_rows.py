#!/usr/bin/env python3
"""The Python binding's data module from the export table.

Writes python/tdapi/_rows.py (or --out): one entry per exported ordinal, the
rows' aliases and handle twins included, with the argument items of the
table's notation; the XML classes' members (the table's "member" lines) with
the names the library exports them by and their types; and the result and
transport status names of the status list (src/api/status.tbl beside the
table, the list the public status header is made from). The binding builds
every function's argtypes/restype from it.

  python3 tools/gen/python_rows.py --table src/api/exports.tbl \
      --out python/tdapi/_rows.py
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import members  # noqa: E402  (the XML members' names, beside this file)
import status  # noqa: E402  (the status list's reader, beside this file)
import table  # noqa: E402  (the export table's reader, beside this file)

# The status list's name beside the export table.
STATUS_LIST = "status.tbl"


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


# The XML members' types as the binding passes them: a pointer or reference
# is an address; a constructor's or destructor's missing result is void.
MEMBER_TYPES = {"void": "void", "int": "int32", "TDLONG": "int32", "unsigned": "uint32"}
MEMBER_TYPES["TDULONG"] = "uint32"


def member_type(t):
    if t is None:
        return "void"
    return "pointer" if t.mods else MEMBER_TYPES[t.base]


def xml_members(member_list):
    """(ordinal, class, member, Itanium name, MSVC name, result, parameters)
    of every XML member in ordinal order; the result and parameter types are
    "void", "int32", "uint32" or "pointer"."""
    return sorted(
        (
            m.ordinal,
            m.cls,
            m.name,
            members.itanium_name(m),
            members.msvc_name(m),
            member_type(m.result),
            tuple(member_type(p) for p in m.params),
        )
        for m in member_list
    )


def status_names(list_path):
    """({name: signed result}, {name: status}) from the status list."""
    results, statuses = status.read_list(list_path)
    return {r.name: r.value for r in results}, {s.name: s.value for s in statuses}


def render(entries, xml, results, statuses):
    lines = [
        "# Generated from src/api/exports.tbl and src/api/status.tbl by",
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
    lines.append("# The XML classes' members: (ordinal, class, member, Itanium name, MSVC name,")
    lines.append('#  result, (parameters, ...)), each type "void", "int32", "uint32" or "pointer".')
    lines.append("XML_MEMBERS = (")
    lines.extend(f"    {m!r}," for m in xml)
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
    parser.add_argument("--statuses", help="the status list (default: status.tbl beside the table)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    statuses_path = args.statuses or os.path.join(os.path.dirname(args.table), STATUS_LIST)
    try:
        member_list = []
        rows, _ = table.read_table(args.table, members=member_list)
        results, statuses = status_names(statuses_path)
    except (table.TableError, status.ListError) as error:
        sys.exit(f"python_rows.py: {error}")
    text = render(exports(rows), xml_members(member_list), results, statuses)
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
