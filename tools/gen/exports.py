#!/usr/bin/env python3
"""Generates the library's exports from the export table.

  exports.py --table src/api/exports.tbl --out build/<preset>/gen
      writes every generated file into the build tree (unchanged files are
      left alone so nothing rebuilds needlessly);
  exports.py --table src/api/exports.tbl --header include/tdapi/tdapi_exports.h
      refreshes the checked-in public declarations (every build does it,
      beside --out).

Files written into --out:
  catalogue_exports.cc    one exported function per row (pattern templates)
  handle_twins.cc         the handle twin 1000 + N of every row with a twin
  tdapi.def               the Windows ordinal export file, every line NONAME
  tdapi.map               the Linux version script: exactly the table's names
  ordinal_resolver.cc     TdApiByOrdinal() for Linux
  controller_slots.inc    TD_CONTROLLER_SLOT / TD_OBJECT_SLOT lines
  controller_slot_counts.h  the slot tables' sizes those lines need
  catalogue_rows.inc      TD_CATALOGUE_ROW descriptor lines of the catalogue
  export_rows.inc         TD_CATALOGUE_ROW descriptor lines of every row
  twin_rows.inc           TD_TWIN_ROW(twin ordinal, Name, ordinal) per handle twin
  row_kinds.inc           TD_ARG_KIND / TD_PATTERN_KIND: the descriptor rows' enums
  later_ordinals.inc      TD_LATER_ORDINAL per ordinal of the table's later lines
  extension_rows.inc      TD_EXTENSION_ROW per forwarding row (section extension)
  xml_members.cc          the XML classes' forwarding members, their Windows thunks
  xml_member_rows.inc     TD_XML_MEMBER per member line
  public/tdapi/tdapi_exports.h   the public declarations
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from table import (  # noqa: E402
    ABSENT,
    ARG_ITEMS,
    PATTERNS,
    RESULT_TYPES,
    TWIN_OFFSET,
    TableError,  # noqa: E402
    exported_ordinals,
    read_table,
)
from cpp_text import after, arg_names, macro_list  # noqa: E402
from slots import controller_slots  # noqa: E402
from header import gen_header  # noqa: E402
import members as member_table  # noqa: E402

BANNER = "Generated from src/api/exports.tbl by tools/gen/exports.py: do not edit."


def params(row, named=True, twin=False):
    lead = ["TDLINK handle"] if twin else []
    if not row.args and not twin:
        return "void" if not named else ""
    if named:
        return ", ".join(lead + [f"{a.ctype} a{i}" for i, a in enumerate(row.args, 1)])
    return ", ".join(a.ctype for a in row.args)


def names(row):
    return arg_names(len(row.args))


def code_constant(row):
    if row.command == "alarm+":
        return "td::kRemoteAlarmRegister"
    if row.command == "alarm-":
        return "td::kRemoteAlarmUnregister"
    if row.command == "none":
        return "td::kNoRemote"
    return row.command


def slot_constant(row):
    return str(row.slot) if row.interface != "none" else "td::kNoSlot"


def call_expression(row, by_ordinal):
    """The C++ call that forms the body of the row's function."""
    slot, code, a = slot_constant(row), code_constant(row), names(row)
    p = row.pattern
    if p == "extension":
        absent = ABSENT[row.absent]
        value = "" if absent.value is None else f", {absent.value}"
        return f"td::{absent.forwarder}<{slot}{value}>({a})"
    fn = "td::" + PATTERNS[p].template
    if not PATTERNS[p].template or (p.startswith("object ") and row.interface != "object"):
        raise TableError(f"line {row.line}: no C++ call for pattern {p!r}")
    if p == "fixed buffer":
        cap = "true" if row.with_cap else "false"
        return f"{fn}<{slot}, {code}, {row.param}, {cap}>({a})"
    if p.startswith("bounded copy"):
        extent = {
            "bounded copy cap": "td::kCopyCap",
            "bounded copy n": "td::kCopyReported",
            "bounded copy 128": "td::kCopyFromLocal",
        }[p]
        return f"{fn}<{slot}, {code}, {extent}>({a})"
    if p == "as first":
        return f"{fn}<{row.param}>(&{by_ordinal[row.target].name}, {a})"
    if p == "as next":
        return f"{fn}(&{by_ordinal[row.target].name}, {a})"
    if p == "own rule":
        return f"{fn}<{row.ordinal}>::Call<{slot}, {code}>({a})"
    if p == "object bounded copy":
        return f"{fn}<{slot}, {code}, {row.param}>({a})"
    return f"{fn}<{slot}, {code}>({a})"


def twin_expression(row, by_ordinal):
    """The C++ call that forms the body of the row's handle twin."""
    a = names(row)
    if row.twin_rule == "own":
        return f"td::TwinRule<{row.twin_ordinal}>::Call<{code_constant(row)}>({after('handle', a)})"
    if row.pattern == "as first":
        target = by_ordinal[row.target]
        return f"{target.twin_name}({after('handle', after(str(row.param), a))})"
    if row.pattern == "as next":
        raise TableError(f"line {row.line}: a variant with b + 1 has no twin")
    if row.command == "none":
        raise TableError(f"line {row.line}: a twin without a command needs a rule of its own")
    return f"td::Twin<{code_constant(row)}>({after('handle', a)})"


def result_type(row):
    return RESULT_TYPES[row.result]


def gen_exports(rows):
    by_ordinal = {r.ordinal: r for r in rows}
    out = [
        f"// {BANNER}",
        "// One exported function per row; the patterns are in api/catalogue/ and api/subobjects/.",
        '#include "api/catalogue/catalogue.h"',
        '#include "api/extension/forward.h"',
        '#include "api/subobjects/subobjects.h"',
        "",
        'extern "C" {',
        "",
    ]
    for row in rows:
        if row.pattern == "hand-written":
            continue
        ret = "" if row.result == "none" else "return "
        out.append(
            f"TDAPI_EXPORT {result_type(row)} TDAPI_CALL {row.name}({params(row)}) "
            f"{{ {ret}{call_expression(row, by_ordinal)}; }}"
        )
    out += ["", '}  // extern "C"', ""]
    return "\n".join(out)


def gen_twins(rows):
    by_ordinal = {r.ordinal: r for r in rows}
    out = [
        f"// {BANNER}",
        "// The handle twin 1000 + N of every row with a twin; the rules are in"
        " api/handles/twins.h",
        "// and, for the file transfers and host services, api/transfer/ and api/hostsvc/twins.h.",
        '#include "api/handles/twins.h"',
        '#include "api/transfer/twins.h"',
        '#include "api/hostsvc/twins.h"',
        "",
        'extern "C" {',
        "",
    ]
    for row in rows:
        if not row.twin:
            continue
        out.append(
            f"TDAPI_EXPORT {result_type(row)} TDAPI_CALL {row.twin_name}({params(row, twin=True)}) "
            f"{{ return {twin_expression(row, by_ordinal)}; }}"
        )
    out += ["", '}  // extern "C"', ""]
    return "\n".join(out)


def stdcall_bytes(row, twin=False):
    # Every argument is one 32-bit stack word on the 32-bit Windows target,
    # a double two.
    return sum(8 if a.ctype == "double" else 4 for a in row.args) + (4 if twin else 0)


def gen_def(rows, members):
    out = [f"; {BANNER}", "LIBRARY TDAPI.dll", "EXPORTS"]
    lines = []
    for row in rows:
        forms = [(row.name, row.ordinal, row.aliases, stdcall_bytes(row))]
        if row.twin:
            forms.append(
                (
                    row.twin_name,
                    row.twin_ordinal,
                    [TWIN_OFFSET + a for a in row.aliases],
                    stdcall_bytes(row, twin=True),
                )
            )
        for name, ordinal, aliases, size in forms:
            symbol = f"{name}@{size}"
            lines.append((ordinal, f"  {symbol} @{ordinal} NONAME"))
            for alias in aliases:
                lines.append((alias, f"  Api{alias}@{size} = {symbol} @{alias} NONAME"))
    # The XML classes' members are the only exports with names: an MSVC
    # caller links them by their decorated names.
    lines += member_table.def_lines(members)
    out += [text for _, text in sorted(lines)]
    return "\n".join(out) + "\n"


def exported_names(rows):
    out = []
    for row in rows:
        out.append(row.name)
        if row.twin:
            out.append(row.twin_name)
    return out


def gen_version_script(rows):
    """The Linux library's dynamic symbols: the table's functions and the
    resolver, nothing else (no runtime or template symbols)."""
    names = sorted(exported_names(rows)) + ["TdApiByOrdinal"]
    out = [f"/* {BANNER} */", "{", "  global:"]
    out += [f"    {n};" for n in names]
    # The XML classes, as C++ classes of the Itanium ABI.
    out += ['    extern "C++" {'] + [f"      {c}::*;" for c in member_table.CLASSES] + ["    };"]
    out += ["  local:", "    *;", "};", ""]
    return "\n".join(out)


def gen_resolver(rows):
    entries = exported_ordinals(rows).items()
    out = [
        f"// {BANNER}",
        "// TdApiByOrdinal: the export of an ordinal on Linux, aliases and twins included.",
        '#include "tdapi/tdapi.h"',
        "",
        "#if !defined(_WIN32)",
        "",
        "namespace {",
        "",
        "struct OrdinalEntry {",
        "  int ordinal;",
        "  void* function;",
        "};",
        "",
        "const OrdinalEntry kOrdinals[] = {",
    ]
    out += [f"    {{{o}, reinterpret_cast<void*>(&{n})}}," for o, n in sorted(entries)]
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        'extern "C" TDAPI_EXPORT void* TDAPI_CALL TdApiByOrdinal(int ordinal) {',
        "  for (const OrdinalEntry& e : kOrdinals)",
        "    if (e.ordinal == ordinal) return e.function;",
        "  return nullptr;",
        "}",
        "",
        "#endif",
        "",
    ]
    return "\n".join(out)


def gen_slots(rows, slot_lines):
    derived = controller_slots(rows)
    extra = {}
    for s in slot_lines:
        if s.interface == "IController":
            if s.slot in derived:
                raise TableError(f"line {s.line}: slot {s.slot} is already derived from a row")
            extra[s.slot] = (s.ctypes, s.note)
    lines = []
    for slot, (types, ordinals) in derived.items():
        who = ", ".join(str(o) for o in ordinals)
        lines.append(
            (slot, f"TD_CONTROLLER_SLOT({slot}, void({', '.join(types)}))  // ordinal {who}")
        )
    for slot, (types, note) in extra.items():
        lines.append((slot, f"TD_CONTROLLER_SLOT({slot}, void({', '.join(types)}))  // {note}"))
    out = [text for _, text in sorted(lines)]
    out.append("")
    for s in sorted(
        (s for s in slot_lines if s.interface == "IControllerObject"), key=lambda s: s.slot
    ):
        out.append(f"TD_OBJECT_SLOT({s.slot}, void({', '.join(s.ctypes)}))  // {s.note}")
    bad = [s for s in slot_lines if s.interface not in ("IController", "IControllerObject")]
    if bad:
        raise TableError(f"line {bad[0].line}: unknown interface {bad[0].interface!r}")
    return macro_list(
        BANNER,
        [
            "Every controller slot the library calls, with the C types it receives after",
            "the interface pointer: TD_CONTROLLER_SLOT for IController, TD_OBJECT_SLOT for",
            "IControllerObject. Define the macros before including this file.",
        ],
        ["TD_CONTROLLER_SLOT(slot, signature)", "TD_OBJECT_SLOT(slot, signature)"],
        out,
    )


def gen_slot_counts(rows, slot_lines):
    """The sizes of the slot tables a controller needs: one past the highest
    slot the library calls on each interface (IUnknown's 0 to 2 included)."""
    controller = list(controller_slots(rows)) + [
        s.slot for s in slot_lines if s.interface == "IController"
    ]
    objects = [s.slot for s in slot_lines if s.interface == "IControllerObject"]
    top_controller = max(controller, default=2)
    top_object = max(objects, default=2)
    return "\n".join(
        [
            f"/* {BANNER} */",
            "/* The slot tables of a controller component that serves every slot the",
            " * library calls (controller_slots.inc): one past the highest slot of each",
            " * interface. Valid C. */",
            "#ifndef TD_CONTROLLER_SLOT_COUNTS_H",
            "#define TD_CONTROLLER_SLOT_COUNTS_H",
            f"#define TD_CONTROLLER_SLOT_COUNT {top_controller + 1} "
            f"/* IController: slots 0 to {top_controller} */",
            f"#define TD_OBJECT_SLOT_COUNT {top_object + 1} "
            f"/* IControllerObject: slots 0 to {top_object} */",
            "#endif",
            "",
        ]
    )


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def gen_rows(rows, what="the catalogue"):
    out, entries = [], []
    for row in rows:
        for ordinal in [row.ordinal] + row.aliases:
            entries.append((ordinal, row, row.ordinal if ordinal != row.ordinal else 0))
    interfaces = {
        "none": "td::kSlotNone",
        "controller": "td::kSlotController",
        "user": "td::kSlotUser",
        "object": "td::kSlotObject",
    }
    for ordinal, row, alias_of in sorted(entries, key=lambda e: e[0]):
        kinds = "".join(f", TD_ARG(td::{a.kind}, {a.size})" for a in row.args)
        result = "td::kResultCount" if row.result == "count" else "td::kResultCode"
        out.append(
            f"TD_CATALOGUE_ROW({ordinal}, {row.name}, {alias_of}, {c_string(row.signature)}, "
            f"td::{PATTERNS[row.pattern].kind}, {row.param}, {int(row.with_cap)}, {row.target}, "
            f"{interfaces[row.interface]}, "
            f"{slot_constant(row)}, {code_constant(row)}, {int(row.twin)}, {result}, "
            f"{len(row.args)}{kinds})"
        )
    return macro_list(
        BANNER,
        [
            f"Descriptor rows of {what}.",
            "TD_CATALOGUE_ROW(ordinal, Name, aliasOf, signature, pattern, param, slotGetsCap,",
            "                 target, interface, slot, command, twin, result, argc,",
            "                 TD_ARG(kind, size)...)",
            "One line per exported ordinal (an alias has its own line, Name being the",
            "function it shares); command and slot as api/core/row_codes.h names them.",
        ],
        ["TD_CATALOGUE_ROW(...)", "TD_ARG(kind, size) {kind, size}"],
        out,
    )


def gen_row_kinds():
    """The descriptor rows' enums, from the notation's items and the patterns."""
    kinds = {}
    for item, (kind, _) in ARG_ITEMS.items():
        kinds.setdefault(kind, []).append(item)
    out = [f"TD_ARG_KIND({kind}, {c_string(' / '.join(items))})" for kind, items in kinds.items()]
    out.append("")
    out += [f"TD_PATTERN_KIND({p.kind}, {c_string(p.notation)})" for p in PATTERNS.values()]
    return macro_list(
        BANNER,
        [
            'TD_ARG_KIND(kind, "notation") per argument kind, TD_PATTERN_KIND(kind,',
            '"notation") per local pattern, in the order of tools/gen/table.py.',
        ],
        ["TD_ARG_KIND(kind, notation)", "TD_PATTERN_KIND(kind, notation)"],
        out,
    )


def gen_extension_rows(rows):
    """The forwarding rows, for the tests that walk them."""
    out = []
    for row in rows:
        if row.section != "extension":
            continue
        absent = ABSENT[row.absent]
        out.append(
            f"TD_EXTENSION_ROW({row.ordinal}, {row.name}, {row.slot}, {result_type(row)}, "
            f"({params(row, named=False)}), {absent.kind}, {absent.value or '0'})"
        )
    return macro_list(
        BANNER,
        [
            "TD_EXTENSION_ROW(ordinal, Name, slot, Result, (parameters), absent, value):",
            "one line per forwarding row. absent says what the export does while no",
            "extension is loaded: kAbsentValue (returns value), kAbsentNothing,",
            "kAbsentNull (a null text) or kAbsentEmptyText (the buffer's first character",
            "set to 0, returns 1).",
        ],
        ["TD_EXTENSION_ROW(...)"],
        out,
    )


def gen_later(later):
    """The ordinals of the table's later lines."""
    return macro_list(
        BANNER,
        ["TD_LATER_ORDINAL(ordinal): exported later; no row yet."],
        ["TD_LATER_ORDINAL(ordinal)"],
        [f"TD_LATER_ORDINAL({o})" for o in later],
    )


def gen_twin_rows(rows):
    lines = []
    for row in rows:
        if not row.twin:
            continue
        for ordinal in [row.ordinal] + row.aliases:
            lines.append(
                (
                    TWIN_OFFSET + ordinal,
                    f"TD_TWIN_ROW({TWIN_OFFSET + ordinal}, {row.twin_name}, {ordinal})",
                )
            )
    return macro_list(
        BANNER,
        [
            "TD_TWIN_ROW(twinOrdinal, Name, ordinal): one line per handle twin, aliases",
            "included (Name is the twin function they share; ordinal is N of 1000 + N).",
        ],
        ["TD_TWIN_ROW(twinOrdinal, name, ordinal)"],
        [text for _, text in sorted(lines)],
    )


# The process's file creation mask, read once (reading it means setting it).
_UMASK = os.umask(0o022)
os.umask(_UMASK)


def write_if_changed(path, text):
    """Writes `text` to `path` unless it holds it already. The new text goes
    to a file beside it that then takes its place, so that a compiler of
    another build reading it meanwhile sees the old text or the new one,
    never a part."""
    directory = os.path.dirname(path) or "."
    os.makedirs(directory, exist_ok=True)
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".tdgen-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.chmod(temporary, 0o666 & ~_UMASK)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    ap.add_argument("--table", required=True)
    ap.add_argument("--out", help="directory for the generated build files")
    ap.add_argument("--header", help="write the public declarations to this path")
    opts = ap.parse_args()
    try:
        later, members = [], []
        rows, slot_lines = read_table(opts.table, later, members)
        rows.sort(key=lambda r: r.ordinal)
        if opts.header:
            write_if_changed(opts.header, gen_header(rows, opts.table))
        if opts.out:
            files = {
                "catalogue_exports.cc": gen_exports(rows),
                "handle_twins.cc": gen_twins(rows),
                "tdapi.def": gen_def(rows, members),
                "tdapi.map": gen_version_script(rows),
                "ordinal_resolver.cc": gen_resolver(rows),
                "controller_slots.inc": gen_slots(rows, slot_lines),
                "controller_slot_counts.h": gen_slot_counts(rows, slot_lines),
                "catalogue_rows.inc": gen_rows([r for r in rows if r.section == "catalogue"]),
                "export_rows.inc": gen_rows(
                    [r for r in rows if r.section != "extension"],
                    "every row of the table but the extension's forwarding rows",
                ),
                "twin_rows.inc": gen_twin_rows(rows),
                "row_kinds.inc": gen_row_kinds(),
                "later_ordinals.inc": gen_later(later),
                "extension_rows.inc": gen_extension_rows(rows),
                "xml_members.cc": member_table.gen_member_source(members, BANNER),
                "xml_member_rows.inc": member_table.gen_member_rows(members, BANNER),
                os.path.join("public", "tdapi", "tdapi_exports.h"): gen_header(rows, opts.table),
            }
            for name, text in files.items():
                write_if_changed(os.path.join(opts.out, name), text)
    except TableError as e:
        print(f"exports.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
