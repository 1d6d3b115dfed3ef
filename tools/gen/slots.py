"""What each controller slot receives, derived from the rows that reach it.

This mirrors, per local pattern, which of the function's arguments the
pattern hands to the slot; the C++ patterns check the result at compile time
(src/api/core/slot_types.h), so the two cannot drift apart.
"""

from table import TableError

_VARIANTS = ("as first", "as next")


def _received(row):
    """C types the row's slot receives after the interface pointer, or None
    when the row derives no slot of IController."""
    if row.interface != "controller":
        return None
    if row.slot_receives is not None:
        return [a.ctype for a in row.slot_receives]
    p = row.pattern
    if p in _VARIANTS or p in ("own rule", "hand-written"):
        return None  # the target row, or an explicit list, says it
    args = row.args
    if p == "plain":
        return [a.ctype for a in args]
    if p == "count preset":
        return [a.ctype for a in args if a.item != "cap"]
    if p == "record by value":
        out = []
        for a in args:
            out += ["int32_t"] * 4 if a.item == "rec" else [a.ctype]
        return out
    if p == "swapped":
        return [a.ctype for a in reversed(args)]
    if p == "fixed buffer":
        return [a.ctype for a in args if a.item != "cap" or row.with_cap]
    if p in ("temporary buffer", "bounded copy cap", "bounded copy n", "bounded copy 128"):
        return ["int32_t*" if a.item == "cap" else a.ctype for a in args]
    raise TableError(f"line {row.line}: no slot rule for pattern {p!r}")


def controller_slots(rows):
    """{slot: (C types, ordinals)} for IController, checked for agreement."""
    slots = {}
    for row in rows:
        types = _received(row)
        if types is None:
            continue
        if row.slot in slots and slots[row.slot][0] != types:
            raise TableError(
                f"line {row.line}: slot {row.slot} receives {types}, "
                f"but ordinal {slots[row.slot][1][0]} gives {slots[row.slot][0]}"
            )
        slots.setdefault(row.slot, (types, []))[1].append(row.ordinal)
    return slots
