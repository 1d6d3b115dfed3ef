"""Reading the export table (src/api/exports.tbl) into rows.

Only parsing and the meaning of the argument notation live here; what each
pattern does is C++ (src/api/catalogue/, src/api/subobjects/).
"""

import re
from dataclasses import dataclass, field

# Argument items of the notation: kind name for the descriptor rows, C type
# of the exported parameter.
ARG_ITEMS = {
    "i32": ("kI32", "int32_t"),
    "u8": ("kU8", "uint8_t"),
    "iptr": ("kIPtr", "intptr_t"),
    "&i32": ("kOutI32", "int32_t*"),
    "&u8": ("kOutU8", "uint8_t*"),
    "&i32 in": ("kInI32", "const int32_t*"),
    "&i32 in/out": ("kInOutI32", "int32_t*"),
    "text": ("kText", "const TDCHAR*"),
    "tbuf": ("kTBuf", "TDCHAR*"),
    "cap": ("kCap", "int32_t"),
    "&cnt": ("kCnt", "int32_t*"),
    "count": ("kCount", "int32_t"),
    "len": ("kLen", "int32_t"),
    "bytes": ("kBytes", "const void*"),
    "buf": ("kBuf", "void*"),
    "rec": ("kRec", "const void*"),
    "&rec": ("kOutRec", "void*"),
    "arr": ("kArr", "const void*"),
    # Sub-objects, lifecycle and connection handles.
    "index": ("kIndex", "int32_t"),
    "&u32": ("kOutU32", "uint32_t*"),
    "&u16": ("kOutU16", "uint16_t*"),
    "link": ("kLink", "TDLINK"),
    "&link": ("kOutLink", "TDLINK*"),
    "fn<retrying>": ("kFn", "TdRetryingFn"),
    "fn<retried>": ("kFn", "TdRetriedFn"),
    "fn<confirm retry>": ("kFn", "TdConfirmRetryFn"),
    # File transfers.
    "transfer": ("kTransfer", "TDTRANSFER"),
    "&transfer": ("kOutTransfer", "TDTRANSFER*"),
    "fn<completion>": ("kFn", "TdTransferDoneFn"),
}

# Items only the extension's forwarding rows take (section "extension"):
# they have no descriptor kind, since tools that walk the descriptor rows
# never see those rows.
EXTENSION_ITEMS = {
    "f64": ("kF64", "double"),
}

# Every argument item, whatever rows take it.
ALL_ITEMS = {**ARG_ITEMS, **EXTENSION_ITEMS}

# Composite items and what they expand to.
COMPOSITES = {
    "tbuf+cap": ["tbuf", "cap"],
    "bytes+len": ["bytes", "len"],
}

# "value": the extension's 32-bit answer handed back unchanged; "none": no
# result; "text": a UTF-16 text pointer.
RESULT_TYPES = {
    None: "TDRESULT",
    "count": "int32_t",
    "value": "int32_t",
    "none": "void",
    "text": "const TDCHAR*",
}


@dataclass(frozen=True)
class Absent:
    """What a call answers without its callee: a forwarding row while no
    extension is loaded, an XML member without its inner object."""

    value: str  # the C++ value returned, or None where no value is returned
    forwarder: str  # the forwarding rows' template (api/extension/forward.h)
    kind: str  # the forwarding rows' descriptor kind (kAbsent...)
    note: str  # what the public header's comment says the row answers
    result: str  # the result kind (RESULT_TYPES) of the rows it fits
    text_buffer: bool = False  # fits only rows whose last argument is a tbuf


# The answers without callee, after "extension " in the pattern column and
# in a member line's `inner null` cell. A value is returned as it stands;
# "nothing" goes with no result, "null" with a text result and "empty text"
# with a UTF-16 output buffer as the last argument (its first character set
# to 0, result 1).
ABSENT = {
    "0": Absent("0", "ForwardValue", "kAbsentValue", "0", "value"),
    "-1": Absent("-1", "ForwardValue", "kAbsentValue", "-1", "value"),
    "E_FAIL": Absent("td::kE_FAIL", "ForwardValue", "kAbsentValue", "TD_E_FAIL", "value"),
    "nothing": Absent(None, "ForwardNone", "kAbsentNothing", "nothing", "none"),
    "null": Absent(None, "ForwardText", "kAbsentNull", "null", "text"),
    "empty text": Absent(
        None, "ForwardEmptyText", "kAbsentEmptyText", "an empty text, 1", "value", text_buffer=True
    ),
}


def absent_fits(key, row):
    """The answer `key` suits the row's result (and its last argument)."""
    absent = ABSENT[key]
    return row.result == absent.result and (
        not absent.text_buffer or (bool(row.args) and row.args[-1].item == "tbuf")
    )


@dataclass(frozen=True)
class Pattern:
    kind: str  # the descriptor rows' PatternKind
    notation: str  # how the table's header names it in the pattern column's list
    template: str  # the C++ function the generated export calls (td::<template>), or ""


# The one list of the local patterns: the descriptor rows' enum is generated
# from it, the generated exports call its templates, and the table's header
# must describe exactly these (check_pattern_notes).
PATTERNS = {
    "plain": Pattern("kPlain", "plain", "Plain"),
    "count preset": Pattern("kCountPreset", "count preset", "CountPreset"),
    "record by value": Pattern("kRecordByValue", "record by value", "RecordByValue"),
    "swapped": Pattern("kSwapped", "swapped", "Swapped"),
    "fixed buffer": Pattern("kFixedBuffer", "fixed buffer B", "FixedBuffer"),
    "temporary buffer": Pattern("kTemporaryBuffer", "temporary buffer", "TemporaryBuffer"),
    "bounded copy cap": Pattern("kBoundedCopyCap", "bounded copy cap", "BoundedCopy"),
    "bounded copy n": Pattern("kBoundedCopyN", "bounded copy n", "BoundedCopy"),
    "bounded copy 128": Pattern("kBoundedCopyLocal", "bounded copy 128", "BoundedCopy"),
    "as first": Pattern("kFixedFirst", "as N (K, …)", "WithFirst"),
    "as next": Pattern("kFixedNextOfFourth", "as N (…, b + 1)", "WithNextOfFourth"),
    "own rule": Pattern("kOwnRule", "own rule", "OwnRule"),
    "hand-written": Pattern("kHandWritten", "hand-written", ""),
    "object plain": Pattern("kObjectPlain", "object plain", "ObjectPlain"),
    "object count preset": Pattern(
        "kObjectCountPreset", "object count preset", "ObjectCountPreset"
    ),
    "object bounded copy": Pattern(
        "kObjectBoundedCopy", "object bounded copy B", "ObjectBoundedCopy"
    ),
    "object text holder": Pattern("kObjectTextHolder", "object text holder", "ObjectTextHolder"),
}

# The forwarding rows' pattern: the extension's slot or, while no extension
# is loaded, the value V (ABSENT). It has no descriptor kind.
EXTENSION_PATTERN = Pattern("", "extension V", "")

# The header's list of patterns: the lines under "#   pattern" indented to
# this column start with a pattern's notation.
_PATTERN_NOTE = re.compile(r"^#( {15})(\S.*)$")

# The sections of the table. "catalogue" rows are the call catalogue proper
# (and the core's own exports beside it); the others are further exports
# with descriptors of their own.
SECTIONS = (
    "catalogue",
    "sub-objects",
    "remote lifecycle",
    "connection handles",
    "file transfer",
    "extension",
    "host services",
)

# Twin column: no twin, a twin that follows the handle twin rule, or a twin
# with a rule of its own (TwinRule<1000 + ord>).
TWIN_KINDS = ("no", "yes", "own")
TWIN_OFFSET = 1000


class TableError(Exception):
    pass


@dataclass
class Arg:
    item: str  # key of ALL_ITEMS
    size: int = 0  # record size for buf/rec/&rec/arr

    @property
    def kind(self):
        return ALL_ITEMS[self.item][0]

    @property
    def ctype(self):
        return ALL_ITEMS[self.item][1]


@dataclass
class Row:
    line: int
    ordinal: int
    name: str
    signature: str
    args: list
    result: str  # key of RESULT_TYPES
    pattern: str  # key of PATTERNS
    param: int  # B of a fixed buffer, K of "as N (K, …)"
    with_cap: bool  # fixed buffer: the slot also receives cap
    target: int  # ordinal of "as N"
    interface: str  # "controller", "user", "object" or "none"
    slot: int
    slot_receives: list  # explicit items "(…)" after the slot, or None
    command: str  # number, "alarm+", "alarm-" or "none"
    twin: bool
    aliases: list = field(default_factory=list)
    twin_rule: str = "no"  # key of TWIN_KINDS
    section: str = "catalogue"
    absent: str = ""  # extension rows: key of ABSENT

    @property
    def twin_ordinal(self):
        return TWIN_OFFSET + self.ordinal

    @property
    def twin_name(self):
        return f"Api{self.twin_ordinal}"


@dataclass
class SlotLine:
    line: int
    interface: str  # "IController" or "IControllerObject"
    slot: int
    ctypes: list
    note: str


def parse_args(text, where):
    """The argument column: items in order, and the result kind."""
    result = None
    m = re.match(r"^(.*?)\s*→\s*(\w+)$", text)
    if m:
        text, result = m.group(1), m.group(2)
        if result not in RESULT_TYPES:
            raise TableError(f"{where}: unknown result kind {result!r}")
    text = text.strip()
    if text == "none":
        return [], result
    args = []
    for item in (s.strip() for s in text.split(",")):
        parts = COMPOSITES.get(item) or item.split("+")
        for part in parts:
            m = re.match(r"^(&?(?:buf|rec|arr))<(\d+)>$", part)
            if m:
                args.append(Arg(m.group(1), int(m.group(2))))
            elif part in ALL_ITEMS and part not in ("buf", "rec", "&rec", "arr"):
                args.append(Arg(part))
            else:
                raise TableError(f"{where}: unknown argument item {part!r}")
    return args, result


def parse_pattern(text, where):
    """(pattern key, param, with_cap, target ordinal)."""
    m = re.match(r"^fixed buffer (\d+)( \+ cap)?$", text)
    if m:
        return "fixed buffer", int(m.group(1)), bool(m.group(2)), 0
    m = re.match(r"^as (\d+) \((-?\d+), …\)$", text)
    if m:
        return "as first", int(m.group(2)), False, int(m.group(1))
    m = re.match(r"^object bounded copy (\d+)$", text)
    if m:
        return "object bounded copy", int(m.group(1)), False, 0
    m = re.match(r"^as (\d+) \(…, b \+ 1\)$", text)
    if m:
        return "as next", 1, False, int(m.group(1))
    m = re.match(r"^extension (.+)$", text)
    if m and m.group(1) in ABSENT:
        return "extension", 0, False, 0
    if text in PATTERNS:
        return text, 0, False, 0
    raise TableError(f"{where}: unknown pattern {text!r}")


def parse_slot(text, where):
    """(interface, slot, explicit received items or None)."""
    if text == "—":
        return "none", 0, None
    m = re.match(r"^(user |object )?(\d+)(?: \((.*)\))?$", text)
    if not m:
        raise TableError(f"{where}: bad slot {text!r}")
    receives = None
    if m.group(3) is not None:
        receives, _ = parse_args(m.group(3), where)
    interface = {"user ": "user", "object ": "object"}.get(m.group(1), "controller")
    return interface, int(m.group(2)), receives


def parse_command(text, where):
    if text == "—":
        return "none"
    if text in ("alarm+", "alarm-") or text.isdigit():
        return text
    raise TableError(f"{where}: bad command {text!r}")


def check_pattern_notes(path, lines):
    """The pattern column's description in the table's header names exactly
    the patterns of PATTERNS, each once."""
    inside, named = False, []
    for number, raw in enumerate(lines, 1):
        text = raw.rstrip("\n")
        if re.match(r"^#   \S", text):  # a column's heading
            inside = text.startswith("#   pattern ")
            continue
        m = _PATTERN_NOTE.match(text) if inside else None
        if not m:
            continue
        notes = [
            p.notation
            for p in list(PATTERNS.values()) + [EXTENSION_PATTERN]
            if m.group(2) == p.notation or m.group(2).startswith(p.notation + " ")
        ]
        if len(notes) != 1:
            raise TableError(
                f"{path}:{number}: the header describes a pattern the generator "
                f"does not know: {m.group(2)!r}"
            )
        if notes[0] in named:
            raise TableError(f"{path}:{number}: the header describes {notes[0]!r} twice")
        named.append(notes[0])
    missing = sorted(
        {p.notation for p in list(PATTERNS.values()) + [EXTENSION_PATTERN]} - set(named)
    )
    if missing:
        raise TableError(f"{path}: the header does not describe the patterns {missing}")


def parse_ordinals(text, where):
    """ "66, 345, 421-426": the ordinals in order, ranges spread out."""
    out = []
    for item in (s.strip() for s in text.split(",")):
        m = re.match(r"^(\d+)(?:-(\d+))?$", item)
        if not m or (m.group(2) and int(m.group(2)) < int(m.group(1))):
            raise TableError(f"{where}: bad ordinal or range {item!r}")
        out += range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1)
    return out


def read_table(path, later=None, members=None):
    """The rows and slot lines; the ordinals of "later" lines are appended to
    `later` when given, the XML classes' "member" lines (members.Member) to
    `members`."""
    import members as member_lines  # beside this file; it needs TableError from here

    rows, slots, later_lines, member_list = [], [], [], []
    with open(path, encoding="utf-8") as f:
        check_pattern_notes(path, f.readlines())
    section = SECTIONS[0]
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.strip()
            if not text or text.startswith("#"):
                continue
            where = f"{path}:{number}"
            cells = [c.strip() for c in text.split("|")]
            if cells[0] == "section":
                if len(cells) != 2 or cells[1] not in SECTIONS:
                    raise TableError(f"{where}: a section line names one of {SECTIONS}")
                section = cells[1]
                continue
            if cells[0] == "later":
                if len(cells) != 3:
                    raise TableError(f"{where}: a later line has 3 columns")
                later_lines += [(number, o) for o in parse_ordinals(cells[2], where)]
                continue
            if cells[0] == "member":
                member_list.append(member_lines.parse_member(cells, number, where))
                continue
            if cells[0] == "slot":
                if len(cells) != 5:
                    raise TableError(f"{where}: a slot line has 5 columns")
                ctypes = [t.strip() for t in cells[3].split(",") if t.strip()]
                slots.append(SlotLine(number, cells[1], int(cells[2]), ctypes, cells[4]))
                continue
            if len(cells) != 8:
                raise TableError(f"{where}: a row has 8 columns, found {len(cells)}")
            ordinal, name, signature, pattern, slot, command, twin, aliases = cells
            if not ordinal.isdigit():
                raise TableError(f"{where}: bad ordinal {ordinal!r}")
            args, result = parse_args(signature, where)
            key, param, with_cap, target = parse_pattern(pattern, where)
            interface, slot_no, receives = parse_slot(slot, where)
            if twin not in TWIN_KINDS:
                raise TableError(f"{where}: twin is one of {TWIN_KINDS}")
            alias_list = aliases.replace(",", " ").split()
            if not all(a.isdigit() for a in alias_list):
                raise TableError(f"{where}: aliases are ordinals, found {aliases!r}")
            rows.append(
                Row(
                    line=number,
                    ordinal=int(ordinal),
                    name=name,
                    signature=signature,
                    args=args,
                    result=result,
                    pattern=key,
                    param=param,
                    with_cap=with_cap,
                    target=target,
                    interface=interface,
                    slot=slot_no,
                    slot_receives=receives,
                    command=parse_command(command, where),
                    twin=twin != "no",
                    aliases=[int(a) for a in alias_list],
                    twin_rule=twin,
                    section=section,
                    absent=pattern[len("extension ") :] if key == "extension" else "",
                )
            )
    check(rows)
    check_extension(rows)
    exported = exported_ordinals(rows)
    member_lines.check_members(member_list, exported, path)
    for number, ordinal in later_lines:
        if ordinal in exported:
            raise TableError(
                f"{path}:{number}: ordinal {ordinal} has its row now; "
                f"take it off the later line"
            )
    if later is not None:
        later += [o for _, o in later_lines]
    if members is not None:
        members += member_list
    return rows, slots


def check_extension(rows):
    """The forwarding rows: in section "extension", on an IUserDll slot, with
    no command or twin, and an answer without extension that fits their
    result; the extension's own items only there."""
    for row in rows:
        where = f"line {row.line}"
        forwarding = row.section == "extension"
        if forwarding != (row.pattern == "extension"):
            raise TableError(
                f"{where}: the rows of section extension, and only they, forward to the extension"
            )
        if not forwarding:
            if any(a.item in EXTENSION_ITEMS for a in row.args):
                raise TableError(f"{where}: {sorted(EXTENSION_ITEMS)} only in the extension's rows")
            continue
        if row.interface != "user" or row.command != "none" or row.twin or row.aliases:
            raise TableError(
                f"{where}: a forwarding row has a user slot, no command, twin or alias"
            )
        if not absent_fits(row.absent, row):
            raise TableError(
                f"{where}: 'extension {row.absent}' does not fit the result {row.result!r}"
            )


def check(rows):
    """Table-wide rules: unique ordinals and names, known variant targets."""
    seen = {}
    for row in rows:
        for ordinal in [row.ordinal] + row.aliases:
            if ordinal in seen:
                raise TableError(f"line {row.line}: ordinal {ordinal} also on line {seen[ordinal]}")
            seen[ordinal] = row.line
    names = {}
    for row in rows:
        if row.name in names:
            raise TableError(f"line {row.line}: name {row.name} also on line {names[row.name]}")
        names[row.name] = row.line
    by_ordinal = {r.ordinal: r for r in rows}
    for row in rows:
        if row.pattern in ("as first", "as next"):
            target = by_ordinal.get(row.target)
            if target is None:
                raise TableError(f"line {row.line}: variant of unknown ordinal {row.target}")
            if target.slot != row.slot or target.command != row.command:
                raise TableError(f"line {row.line}: slot and command must be those of {row.target}")
            if row.twin and not target.twin:
                raise TableError(
                    f"line {row.line}: a variant's twin needs the twin of {row.target}"
                )
    for row in rows:
        if row.twin and row.twin_ordinal in seen:
            raise TableError(f"line {row.line}: twin {row.twin_ordinal} is also an ordinal")
        for alias in row.aliases:
            if row.twin and TWIN_OFFSET + alias in seen:
                raise TableError(f"line {row.line}: twin {TWIN_OFFSET + alias} is also an ordinal")


def exported_ordinals(rows):
    """{ordinal: function name} of every export: rows, aliases, twins and
    the twins' aliases (an alias's twin is the twin of its row)."""
    out = {}
    for row in rows:
        for ordinal in [row.ordinal] + row.aliases:
            out[ordinal] = row.name
            if row.twin:
                out[TWIN_OFFSET + ordinal] = row.twin_name
    return out
