"""How one export's arguments are given from Python and handed back.

An export's items (the export table's notation, in tdapi/_rows.py) group into
what a Python caller passes (integers, str, bytes, lists of records) and what
comes back (integers, str, bytes, lists of records). ``Plan`` builds the
ctypes arguments of one call and reads the outputs after it, never reading or
writing outside the buffers it made.
"""

import ctypes
import os
from dataclasses import dataclass, field
from typing import Any, List, Optional, Sequence, Tuple

# Exports use the platform's calling convention of the public header:
# __stdcall on Windows, the C convention elsewhere.
FUNCTYPE = ctypes.WINFUNCTYPE if os.name == "nt" else ctypes.CFUNCTYPE  # type: ignore[attr-defined]

# Default capacities of output buffers when the caller names none: texts in
# UTF-16 characters, record lists in records. Large enough for every answer
# of the controller's lists; a call may pass capacity= for more or less.
DEFAULT_TEXT_CHARS = 1024
DEFAULT_RECORDS = 256
# A connection carries at most 1 MiB each way: no buffer needs more.
MAX_BUFFER_BYTES = 1 << 20

# The application's retry functions of the public header, and the alarm
# receiver: (data, wparam, lparam).
RETRYING_FN = FUNCTYPE(
    None, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32)
)
RETRIED_FN = FUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
CONFIRM_RETRY_FN = FUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32)
ALARM_FN = FUNCTYPE(None, ctypes.c_ssize_t, ctypes.c_int32, ctypes.c_int32)
# A transfer's completion function: (transfer, result).
TRANSFER_DONE_FN = FUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32)

FUNCTION_TYPES = {
    "fn<retrying>": RETRYING_FN,
    "fn<retried>": RETRIED_FN,
    "fn<confirm retry>": CONFIRM_RETRY_FN,
    "fn<completion>": TRANSFER_DONE_FN,
}

# The ctypes type of each item of the notation.
CTYPES = {
    "i32": ctypes.c_int32,
    "u8": ctypes.c_uint8,
    "iptr": ctypes.c_ssize_t,
    "&i32": ctypes.POINTER(ctypes.c_int32),
    "&u8": ctypes.POINTER(ctypes.c_uint8),
    "&i32 in": ctypes.POINTER(ctypes.c_int32),
    "&i32 in/out": ctypes.POINTER(ctypes.c_int32),
    "text": ctypes.c_void_p,
    "tbuf": ctypes.c_void_p,
    "cap": ctypes.c_int32,
    "&cnt": ctypes.POINTER(ctypes.c_int32),
    "count": ctypes.c_int32,
    "len": ctypes.c_int32,
    "bytes": ctypes.c_void_p,
    "buf": ctypes.c_void_p,
    "rec": ctypes.c_void_p,
    "&rec": ctypes.c_void_p,
    "arr": ctypes.c_void_p,
    "index": ctypes.c_int32,
    "&u32": ctypes.POINTER(ctypes.c_uint32),
    "&u16": ctypes.POINTER(ctypes.c_uint16),
    "link": ctypes.c_void_p,
    "&link": ctypes.POINTER(ctypes.c_void_p),
    "transfer": ctypes.c_void_p,
    "&transfer": ctypes.POINTER(ctypes.c_void_p),
    **FUNCTION_TYPES,
}

OUT_INTEGERS = {
    "&i32": ctypes.c_int32,
    "&u8": ctypes.c_uint8,
    "&u32": ctypes.c_uint32,
    "&u16": ctypes.c_uint16,
}
INTEGER_RANGES = {
    "i32": (-(1 << 31), (1 << 32) - 1),
    "index": (-(1 << 31), (1 << 31) - 1),
    "u8": (0, 255),
    "iptr": (-(1 << 63), (1 << 64) - 1),
}


def text_buffer(text: str) -> ctypes.Array:
    """A zero-terminated UTF-16 copy of ``text``."""
    if "\0" in text:
        raise ValueError("a text cannot hold a NUL character")
    units = text.encode("utf-16-le")
    buffer = (ctypes.c_uint16 * (len(units) // 2 + 1))()
    ctypes.memmove(buffer, units, len(units))
    return buffer


def read_text(address: Optional[int], limit: int) -> str:
    """The UTF-16 text at ``address``, up to its terminator or ``limit`` characters."""
    if not address or limit <= 0:
        return ""
    units = (ctypes.c_uint16 * limit).from_address(address)
    chars = []
    for unit in units:
        if unit == 0:
            break
        chars.append(unit)
    return bytes(memoryview((ctypes.c_uint16 * len(chars))(*chars)).cast("B")).decode(
        "utf-16-le", errors="replace"
    )


def split_records(data: bytes, size: int) -> List[bytes]:
    return [data[i : i + size] for i in range(0, len(data), size)]


def join_records(value: Any, size: int, what: str) -> bytes:
    """Records given as one bytes object of whole records or a sequence of
    ``size``-byte records."""
    if isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        parts = [bytes(r) for r in value]
        for r in parts:
            if len(r) != size:
                raise ValueError(f"{what}: a record has {size} bytes, got {len(r)}")
        data = b"".join(parts)
    if len(data) % size:
        raise ValueError(f"{what}: {len(data)} bytes are not whole records of {size}")
    if len(data) > MAX_BUFFER_BYTES:
        raise ValueError(f"{what}: {len(data)} bytes are more than a connection carries")
    return data


@dataclass
class Group:
    """Items of one Python argument or output: kind, first item, items covered."""

    kind: str
    first: int
    span: int = 1
    size: int = 0
    sized_by: int = -1  # "sized": the item of the &i32 in/out giving the count

    @property
    def takes_input(self) -> bool:
        return self.kind not in (
            "out",
            "out_link",
            "out_record",
            "sized",
            "tbuf",
            "record_list",
            "counted_list",
        )

    @property
    def gives_output(self) -> bool:
        return self.kind in (
            "out",
            "out_link",
            "inout",
            "tbuf",
            "record_list",
            "counted_list",
            "filled",
            "sized",
            "out_record",
        )


# Items that stand for one argument each, and the group kind they make.
SINGLE_KINDS = {
    **{item: "int" for item in ("i32", "u8", "iptr", "index")},
    **{item: "out" for item in OUT_INTEGERS},
    **{item: "fn" for item in FUNCTION_TYPES},
    "&link": "out_link",
    "link": "link",
    "&i32 in": "in_int",
    "&i32 in/out": "inout",
    "&transfer": "out_link",
    "transfer": "link",
    "text": "text",
    "rec": "record",
    "&rec": "out_record",
}
# An item and the items that follow it as one argument: the first match wins.
COMPOSITE_KINDS = (
    ("tbuf", ("cap",), "tbuf"),
    ("buf", ("cap", "&cnt"), "record_list"),
    ("cap", ("buf", "&cnt"), "counted_list"),  # the capacity before its buffer
    ("buf", ("count",), "filled"),
    ("arr", ("count",), "array"),
    ("bytes", ("len",), "bytes"),
)


def plan_groups(items: Sequence[Tuple[str, int]]) -> List[Group]:
    """The groups of an export's items; ValueError for an item order the
    notation does not define."""
    groups: List[Group] = []
    names = [item for item, _ in items]
    i = 0
    while i < len(items):
        item, size = items[i]
        g = Group(kind=SINGLE_KINDS.get(item, ""), first=i, size=size)
        for head, followers, kind in COMPOSITE_KINDS if not g.kind else ():
            if item == head and tuple(names[i + 1 : i + 1 + len(followers)]) == followers:
                g.kind, g.span = kind, 1 + len(followers)
                if kind == "counted_list":
                    g.size = items[i + 1][1]
                break
        if not g.kind and item == "arr" and names[i + 1 : i + 2] == ["arr"]:
            g.kind = "lone_array"  # counted by the array after it
        elif not g.kind and item == "buf":
            g.kind = "sized"  # sized by the next &i32 in/out
            g.sized_by = next(
                (k for k in range(i + 1, len(items)) if names[k] == "&i32 in/out"), -1
            )
            if g.sized_by < 0:
                raise ValueError(f"item {i + 1}: buf<{size}> with nothing that sizes it")
        if not g.kind:
            raise ValueError(f"item {i + 1}: {item!r} cannot stand here")
        groups.append(g)
        i += g.span
    return groups


@dataclass
class Call:
    """The ctypes arguments of one call, with the buffers they point into."""

    args: List[Any]
    keep: List[Any] = field(default_factory=list)  # buffers alive during the call
    functions: List[Any] = field(default_factory=list)  # callbacks the library may keep
    cells: dict = field(default_factory=dict)  # item -> ctypes cell or buffer of an output


class Plan:
    """How the Python arguments of one export map to its items."""

    def __init__(self, name: str, items: Sequence[Tuple[str, int]]):
        self.name = name
        self.items = tuple(items)
        self.groups = plan_groups(self.items)
        self.argtypes = [CTYPES[item] for item, _ in self.items]
        self.inputs = [g for g in self.groups if g.takes_input]
        self.outputs = [g for g in self.groups if g.gives_output]

    def describe(self) -> str:
        """The items in the table's notation, e.g. "i32, &i32"."""
        parts = []
        for item, size in self.items:
            parts.append(f"{item}<{size}>" if size else item)
        return ", ".join(parts) if parts else "none"

    def build(self, values: Sequence[Any], capacity: Optional[int]) -> Call:
        if len(values) != len(self.inputs):
            raise TypeError(
                f"{self.name} takes {len(self.inputs)} argument(s) "
                f"({self.describe()}), got {len(values)}"
            )
        given = {g.first: v for g, v in zip(self.inputs, values)}
        args: List[Any] = [None] * len(self.items)
        call = Call(args)
        lone = []  # (group, index of its buffer in call.keep)
        for g in self.groups:
            i = g.first
            what = f"{self.name} argument {i + 1} ({self.items[i][0]})"
            value = given.get(i)
            if g.kind == "int":
                args[i] = self._integer(value, self.items[i][0], what)
            elif g.kind == "link":
                args[i] = ctypes.c_void_p(self._integer(value, "iptr", what) or None)
            elif g.kind in ("out", "out_link"):
                cell = OUT_INTEGERS[self.items[i][0]]() if g.kind == "out" else ctypes.c_void_p()
                call.cells[i] = cell
                args[i] = ctypes.pointer(cell)
            elif g.kind in ("in_int", "inout"):
                cell = ctypes.c_int32(self._integer(value, "i32", what))
                call.cells[i] = cell
                args[i] = ctypes.pointer(cell)
            elif g.kind == "text":
                if not isinstance(value, str):
                    raise TypeError(f"{what}: a str")
                buffer = text_buffer(value)
                call.keep.append(buffer)
                args[i] = ctypes.cast(buffer, ctypes.c_void_p)
            elif g.kind == "tbuf":
                chars = self._capacity(capacity, DEFAULT_TEXT_CHARS, 2, what)
                buffer = (ctypes.c_uint16 * max(chars, 1))()
                call.cells[i] = (buffer, chars)
                args[i], args[i + 1] = ctypes.cast(buffer, ctypes.c_void_p), chars
            elif g.kind == "record_list":
                records = self._capacity(capacity, DEFAULT_RECORDS, g.size, what)
                buffer = ctypes.create_string_buffer(max(records * g.size, 1))
                count = ctypes.c_int32(0)
                call.cells[i] = (buffer, records, count)
                args[i], args[i + 1], args[i + 2] = (
                    ctypes.cast(buffer, ctypes.c_void_p),
                    records,
                    ctypes.pointer(count),
                )
            elif g.kind == "counted_list":
                records = self._capacity(capacity, DEFAULT_RECORDS, g.size, what)
                buffer = ctypes.create_string_buffer(max(records * g.size, 1))
                count = ctypes.c_int32(0)
                call.cells[i] = (buffer, records, count)
                args[i], args[i + 1], args[i + 2] = (
                    records,
                    ctypes.cast(buffer, ctypes.c_void_p),
                    ctypes.pointer(count),
                )
            elif g.kind == "filled":
                records = self._integer(value, "i32", what)
                self._capacity(records, 0, g.size, what)
                buffer = ctypes.create_string_buffer(max(records * g.size, 1))
                call.cells[i] = (buffer, records)
                args[i], args[i + 1] = ctypes.cast(buffer, ctypes.c_void_p), records
            elif g.kind == "sized":
                records = self._integer(given.get(g.sized_by), "i32", what)
                self._capacity(records, 0, g.size, what)
                buffer = ctypes.create_string_buffer(max(records * g.size, 1))
                call.cells[i] = (buffer, records)
                args[i] = ctypes.cast(buffer, ctypes.c_void_p)
            elif g.kind == "record":
                data = bytes(value) if isinstance(value, (bytes, bytearray, memoryview)) else None
                if data is None or len(data) != g.size:
                    raise ValueError(f"{what}: a record of {g.size} bytes")
                buffer = ctypes.create_string_buffer(data, g.size)
                call.keep.append(buffer)
                args[i] = ctypes.cast(buffer, ctypes.c_void_p)
            elif g.kind == "out_record":
                buffer = ctypes.create_string_buffer(g.size)
                call.cells[i] = buffer
                args[i] = ctypes.cast(buffer, ctypes.c_void_p)
            elif g.kind in ("array", "lone_array"):
                data = join_records(value, g.size, what)
                buffer = ctypes.create_string_buffer(data, max(len(data), 1))
                if not data:
                    buffer = (ctypes.c_char * 0)()
                call.keep.append(buffer)
                args[i] = ctypes.cast(buffer, ctypes.c_void_p)
                if g.kind == "lone_array":
                    lone.append((g, len(call.keep) - 1))
                if g.kind == "array":
                    args[i + 1] = len(data) // g.size
            elif g.kind == "bytes":
                if not isinstance(value, (bytes, bytearray, memoryview)):
                    raise TypeError(f"{what}: bytes")
                data = bytes(value)
                if len(data) > MAX_BUFFER_BYTES:
                    raise ValueError(
                        f"{what}: {len(data)} bytes are more than a connection carries"
                    )
                buffer = ctypes.create_string_buffer(data, max(len(data), 1))
                call.keep.append(buffer)
                args[i], args[i + 1] = ctypes.cast(buffer, ctypes.c_void_p), len(data)
            elif g.kind == "fn":
                args[i] = self._function(value, self.items[i][0], what, call)
        self._check_lone_arrays(
            args, {g.first: ctypes.sizeof(call.keep[k]) // g.size for g, k in lone}
        )
        return call

    def results(self, call: Call) -> List[Any]:
        """The outputs in item order, as Python values."""
        out: List[Any] = []
        for g in self.outputs:
            cell = call.cells[g.first]
            if g.kind in ("out", "inout"):
                out.append(cell.value)
            elif g.kind == "out_link":
                out.append(cell.value or 0)
            elif g.kind == "tbuf":
                buffer, chars = cell
                out.append(read_text(ctypes.addressof(buffer), chars))
            elif g.kind in ("record_list", "counted_list"):
                buffer, records, count = cell
                # Never more than the buffer holds, whatever the count says.
                n = min(max(count.value, 0), records)
                out.append(split_records(buffer.raw[: n * g.size], g.size))
            elif g.kind == "filled":
                buffer, records = cell
                out.append(split_records(buffer.raw[: records * g.size], g.size))
            elif g.kind == "sized":
                buffer, records = cell
                n = min(max(call.cells[g.sized_by].value, 0), records)
                out.append(split_records(buffer.raw[: n * g.size], g.size))
            elif g.kind == "out_record":
                out.append(cell.raw[: g.size])
        return out

    @staticmethod
    def _integer(value: Any, item: str, what: str) -> int:
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError(f"{what}: an int, got {type(value).__name__}")
        low, high = INTEGER_RANGES.get(item, INTEGER_RANGES["i32"])
        if not low <= value <= high:
            raise ValueError(f"{what}: {value} is out of range")
        if item in ("i32", "index") and value > (1 << 31) - 1:
            value -= 1 << 32  # unsigned spelling of a 32-bit word, e.g. 0x80004005
        return value

    @staticmethod
    def _capacity(value: Optional[int], default: int, unit: int, what: str) -> int:
        n = default if value is None else value
        if isinstance(n, bool) or not isinstance(n, int) or n < 0 or n * unit > MAX_BUFFER_BYTES:
            raise ValueError(f"{what}: a capacity from 0 to {MAX_BUFFER_BYTES // unit}, got {n!r}")
        return n

    def _check_lone_arrays(self, args: List[Any], lone: dict) -> None:
        # A lone arr<S> is read for as many records as the array after it
        # counts: it must hold at least that many.
        for first, have in lone.items():
            after = next(h for h in self.groups if h.first > first and h.kind == "array")
            need = args[after.first + 1]
            if have < need:
                raise ValueError(
                    f"{self.name} argument {first + 1}: {have} record(s), "
                    f"the array after it counts {need}"
                )

    @staticmethod
    def _function(value: Any, item: str, what: str, call: Call) -> Any:
        if value is None:
            return FUNCTION_TYPES[item]()  # null: no function
        if isinstance(value, FUNCTION_TYPES[item]):
            call.functions.append(value)
            return value
        if not callable(value):
            raise TypeError(f"{what}: a callable or None")
        wrapped = FUNCTION_TYPES[item](value)
        call.functions.append(wrapped)
        return wrapped
