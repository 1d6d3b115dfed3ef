"""The XML classes' member table: the "member" lines of the export table.

  member | ordinal | class | member | signature | inner slot | inner null

One line per exported member of CTdXmlTextReader and CTdXmlTextWriter. From
these lines come the members' definitions (each forwards to its inner
object's slot, or answers `inner null` without one), the names an MSVC
caller links against (the .def gives them at their ordinals), the thunks
behind those names on Windows, the Itanium names of the Linux library, and
the descriptor lines the tests walk.

Signatures are C++ with the public header's types: `TDLONG(const TDCHAR*,
int)`; a constructor or destructor has no result type: `(TDULONG)`, `()`.
"""

import re
from dataclasses import dataclass

from cpp_text import after, arg_names, macro_list
from table import ABSENT, TableError

CLASSES = ("CTdXmlTextReader", "CTdXmlTextWriter")
SPECIAL = ("constructor", "destructor", "operator=")

# The types a member signature may use: MSVC's code and the Itanium code of
# the Linux build, where TDLONG and TDULONG are the 32-bit int32_t/uint32_t
# and TDCHAR is char16_t.
BASIC_TYPES = {
    "void": ("X", "v"),
    "int": ("H", "i"),
    "unsigned": ("I", "j"),
    "TDLONG": ("J", "i"),
    "TDULONG": ("K", "j"),
    "TDCHAR": ("_W", "Ds"),
    "unsigned char": ("E", "h"),
}

# What a member may answer without an inner object: the keys of ABSENT its
# `inner null` cell may name.
NULL_VALUES = ("0", "E_FAIL", "nothing")


@dataclass(frozen=True)
class Type:
    base: str  # key of BASIC_TYPES or a class name
    const: bool  # the base is const
    mods: tuple  # "*" and "&" from the innermost outward

    @property
    def text(self):
        mods = "".join(self.mods)
        return ("const " if self.const else "") + self.base + mods

    def inner(self):
        return Type(self.base, self.const, self.mods[:-1])


@dataclass
class Member:
    line: int
    ordinal: int
    cls: str
    name: str
    result: Type  # None for a constructor or destructor
    params: list  # Type
    slot: int  # None for the special members
    null: str  # one of NULL_VALUES, "" for the special members

    @property
    def kind(self):
        return {"constructor": "ctor", "destructor": "dtor", "operator=": "assign"}.get(
            self.name, "forward"
        )

    @property
    def thunk(self):
        return f"TdXmlMember{self.ordinal}"


def parse_type(text, where):
    m = re.match(r"^(const\s+)?([A-Za-z_][\w ]*?)\s*([*&]*)$", text.strip())
    if not m:
        raise TableError(f"{where}: bad type {text!r}")
    base = " ".join(m.group(2).split())
    if base not in BASIC_TYPES and base not in CLASSES:
        raise TableError(f"{where}: unknown type {base!r}")
    if "&" in m.group(3)[:-1]:
        raise TableError(f"{where}: a reference can only be outermost: {text!r}")
    return Type(base, bool(m.group(1)), tuple(m.group(3)))


def parse_member(cells, line, where):
    """The member line `cells`, line number `line` of the table (`where`
    names it in errors)."""
    if len(cells) != 7:
        raise TableError(f"{where}: a member line has 7 columns")
    _, ordinal, cls, name, signature, slot, null = cells
    if not ordinal.isdigit():
        raise TableError(f"{where}: bad ordinal {ordinal!r}")
    if cls not in CLASSES:
        raise TableError(f"{where}: the class is one of {CLASSES}")
    m = re.match(r"^(.*?)\((.*)\)$", signature)
    if not m:
        raise TableError(f"{where}: a signature is result(parameters): {signature!r}")
    params = [parse_type(p, where) for p in m.group(2).split(",") if p.strip()]
    result = parse_type(m.group(1), where) if m.group(1).strip() else None
    special = name in SPECIAL
    if not special and not re.match(r"^[A-Za-z_]\w*$", name):
        raise TableError(f"{where}: bad member name {name!r}")
    if (result is None) != (name in ("constructor", "destructor")):
        raise TableError(f"{where}: only a constructor or destructor has no result type")
    if special:
        if slot != "—" or null != "—":
            raise TableError(f"{where}: {name} has no inner slot or null value ('—')")
        slot_no, null_key = None, ""
        # The implicit copy assignment, whose names callers link against.
        if name == "operator=" and (
            result != Type(cls, False, ("&",)) or params != [Type(cls, True, ("&",))]
        ):
            raise TableError(f"{where}: operator= is {cls}&(const {cls}&)")
        if name == "destructor" and params:
            raise TableError(f"{where}: a destructor takes nothing")
    else:
        if not slot.isdigit():
            raise TableError(f"{where}: bad inner slot {slot!r}")
        if null not in NULL_VALUES or (null == "nothing") != (result.text == "void"):
            raise TableError(
                f"{where}: inner null is one of {sorted(NULL_VALUES)}; 'nothing' for void"
            )
        slot_no, null_key = int(slot), null
    return Member(line, int(ordinal), cls, name, result, params, slot_no, null_key)


def check_members(members, exported, path):
    """Unique ordinals, apart from every row's; one constructor, destructor
    and assignment per class; an inner slot used once per class."""
    seen = {}
    for m in members:
        if m.ordinal in seen or m.ordinal in exported:
            raise TableError(f"{path}:{m.line}: ordinal {m.ordinal} is already taken")
        seen[m.ordinal] = m
    for cls in {m.cls for m in members}:
        mine = [m for m in members if m.cls == cls]
        for name in SPECIAL:
            if sum(m.name == name for m in mine) != 1:
                raise TableError(f"{path}: {cls} needs exactly one {name}")
        slots = [m.slot for m in mine if m.slot is not None]
        if len(slots) != len(set(slots)):
            raise TableError(f"{path}: {cls} uses an inner slot twice")


# --- MSVC names ------------------------------------------------------------


def _msvc_type(t, names):
    if not t.mods:
        if t.base in CLASSES:
            return "V" + (str(names.index(t.base)) if t.base in names else t.base + "@") + "@"
        return BASIC_TYPES[t.base][0]
    inner = t.inner()
    cv = "B" if (not inner.mods and t.const) else "A"
    return ("P" if t.mods[-1] == "*" else "A") + cv + _msvc_type(inner, names)


def msvc_name(m):
    """The decorated name an MSVC caller links against: a public,
    non-virtual __thiscall member."""
    if m.kind == "forward":
        head, names = f"?{m.name}@{m.cls}@@", [m.name, m.cls]
    else:
        code = {"ctor": "0", "dtor": "1", "assign": "4"}[m.kind]
        head, names = f"??{code}{m.cls}@@", [m.cls]
    result = "@" if m.result is None else _msvc_type(m.result, names)
    # Parameter types longer than one character are remembered, and a repeat
    # is written as its index (the result type is not remembered).
    remembered, params = [], ""
    for p in m.params:
        code = _msvc_type(p, names)
        if len(code) > 1 and code in remembered:
            code = str(remembered.index(code))
        elif len(code) > 1 and len(remembered) < 10:
            remembered.append(code)
        params += code
    return head + "QAE" + result + (params + "@Z" if m.params else "XZ")


# --- Itanium names (Linux) -------------------------------------------------


def _seq_id(index):
    if index == 0:
        return "S_"
    digits, n = "", index - 1
    while True:
        digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36] + digits
        n //= 36
        if n == 0:
            return f"S{digits}_"


def _itanium_type(t, subs):
    if t in subs:
        return _seq_id(subs.index(t))
    if not t.mods:
        if t.base in CLASSES and t.const:
            code = "K" + _itanium_type(Type(t.base, False, ()), subs)
            subs.append(t)
            return code
        if t.base in CLASSES:
            subs.append(t)
            return f"{len(t.base)}{t.base}"
        code = BASIC_TYPES[t.base][1]
        if t.const:
            code = "K" + code
            subs.append(t)
        return code
    code = ("P" if t.mods[-1] == "*" else "R") + _itanium_type(t.inner(), subs)
    subs.append(t)
    return code


def itanium_names(m):
    """The member's names in the Linux library: the complete-object name
    (C1, D1) first and, for a constructor or destructor, the base-object
    name (C2, D2) the compiler defines beside it."""
    subs = [Type(m.cls, False, ())]
    params = "".join(_itanium_type(p, subs) for p in m.params) or "v"
    parts = {"ctor": ("C1", "C2"), "dtor": ("D1", "D2"), "assign": ("aS",)}.get(
        m.kind, (f"{len(m.name)}{m.name}",)
    )
    return tuple(f"_ZN{len(m.cls)}{m.cls}{part}E{params}" for part in parts)


def itanium_name(m):
    """The complete-object name (C1, D1) of the member in the Linux library."""
    return itanium_names(m)[0]


# --- generated files -------------------------------------------------------


def _params(m, named=True):
    return ", ".join(f"{p.text} a{i}" if named else p.text for i, p in enumerate(m.params, 1))


def _args(m):
    return arg_names(len(m.params))


def def_lines(members):
    """(ordinal, .def line) per member: its MSVC name on its thunk."""
    return [(m.ordinal, f"  {msvc_name(m)}={m.thunk} @{m.ordinal}") for m in members]


def gen_member_source(members, banner):
    """The forwarding members' definitions and, on Windows, the thunks
    behind the exported names (a constructor returns `this`, as MSVC
    callers expect)."""
    out = [
        f"// {banner}",
        "// The XML classes' forwarding members; construction, destruction and",
        "// assignment are in api/extension/xml_classes.cc.",
        '#include "api/extension/xml_inner.h"',
        "",
        "#include <new>",
        "",
    ]
    for m in members:
        if m.kind != "forward":
            continue
        a = after("inner_", _args(m))
        if m.null == "nothing":
            body = f"td::xml::ForwardNone<{m.slot}>({a});"
        else:
            body = (
                f"return td::xml::Forward<{m.result.text}, {m.slot}>({ABSENT[m.null].value}, {a});"
            )
        out.append(f"{m.result.text} {m.cls}::{m.name}({_params(m)}) {{ {body} }}")
    out += [
        "",
        "#ifdef _WIN32",
        "",
        "// __thiscall like MSVC's members: `this` in ECX, the rest on the stack.",
        '#define TD_XML_THUNK extern "C" __attribute__((thiscall))',
        "",
    ]
    for m in members:
        self_param = f"{m.cls}* self" + (
            f", {_params(m)}" if m.params and m.kind != "assign" else ""
        )
        if m.kind == "ctor":
            out.append(
                f"TD_XML_THUNK {m.cls}* {m.thunk}({self_param}) "
                f"{{ return new (self) {m.cls}({_args(m)}); }}"
            )
        elif m.kind == "dtor":
            out.append(f"TD_XML_THUNK void {m.thunk}({m.cls}* self) {{ self->~{m.cls}(); }}")
        elif m.kind == "assign":
            out.append(
                f"TD_XML_THUNK {m.cls}* {m.thunk}({m.cls}* self, const {m.cls}* other) "
                f"{{ return &(*self = *other); }}"
            )
        else:
            ret = "" if m.null == "nothing" else "return "
            out.append(
                f"TD_XML_THUNK {m.result.text} {m.thunk}({self_param}) "
                f"{{ {ret}self->{m.name}({_args(m)}); }}"
            )
    out += ["", "#endif", ""]
    return "\n".join(out)


def gen_member_rows(members, banner):
    """TD_XML_MEMBER lines for the tests that walk the members."""
    out = []
    for m in sorted(members, key=lambda m: m.ordinal):
        result = m.result.text if m.result else "void"
        null = (ABSENT[m.null].value if m.null else None) or "0"
        slot = -1 if m.slot is None else m.slot
        out.append(
            f"TD_XML_MEMBER({m.ordinal}, {m.cls}, {m.kind}, {slot}, {result}, "
            f"({_params(m, False)}), "
            f'{null}, "{msvc_name(m)}", "{itanium_name(m)}")'
        )
    return macro_list(
        banner,
        [
            "TD_XML_MEMBER(ordinal, Class, kind, slot, Result, (parameters), null,",
            '              "msvc name", "itanium name"): one line per exported member;',
            "kind is ctor, dtor, assign or forward; slot -1 and null 0 for the first three;",
            "Result void for no result.",
        ],
        ["TD_XML_MEMBER(...)"],
        out,
    )


def main():
    """members.py --table src/api/exports.tbl: the members' MSVC names, one a line."""
    import argparse
    import sys
    from table import read_table

    ap = argparse.ArgumentParser(description=main.__doc__)
    ap.add_argument("--table", required=True)
    opts = ap.parse_args()
    members = []
    try:
        read_table(opts.table, members=members)
    except TableError as e:
        print(f"members.py: {e}", file=sys.stderr)
        return 1
    for m in sorted(members, key=lambda m: m.ordinal):
        print(msvc_name(m))
    return 0


if __name__ == "__main__":
    import os
    import sys

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
