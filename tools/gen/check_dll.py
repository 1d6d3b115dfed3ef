#!/usr/bin/env python3
"""Checks the built TDAPI.dll against the export table.

  check_dll.py --table src/api/exports.tbl --dll build/mingw/src/api/TDAPI.dll

Reads the DLL's export directory and import directory and fails unless:
  - the exported ordinals are exactly the table's (aliases and handle twins
    included, the XML classes' members too),
  - the members, and only they, have names: the MSVC-decorated names of the
    member lines at their ordinals,
  - each alias is the same address as the ordinal it repeats (a twin's alias
    as the twin it repeats),
  - the DLL imports system DLLs only.
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from table import TWIN_OFFSET, TableError, exported_ordinals, read_table  # noqa: E402
from members import msvc_name  # noqa: E402

# The DLLs of Windows itself that the library may link against.
SYSTEM_DLLS = {
    "advapi32.dll",
    "kernel32.dll",
    "msvcrt.dll",
    "ole32.dll",
    "oleaut32.dll",
    "shell32.dll",
    "user32.dll",
    "ws2_32.dll",
    "ntdll.dll",
    "shlwapi.dll",
    "version.dll",
}


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections = struct.unpack_from("<H", data, pe + 6)[0]
        optional_size = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        if struct.unpack_from("<H", data, opt)[0] != 0x10B:
            raise ValueError("not a 32-bit image")
        self.directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(16)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((va, max(vsize, rawsize), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError(f"rva {rva:#x} outside every section")

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start : self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        """({ordinal: address}, {ordinal: name} of the exports with names)."""
        rva, _ = self.directories[0]
        base, functions, count = struct.unpack_from("<III", self.data, self.offset(rva) + 16)
        table = self.u32(rva + 28)
        out = {}
        for i in range(functions):
            address = self.u32(table + 4 * i)
            if address:
                out[base + i] = address
        name_table, ordinal_table = self.u32(rva + 32), self.u32(rva + 36)
        names = {}
        for i in range(count):
            index = struct.unpack_from("<H", self.data, self.offset(ordinal_table + 2 * i))[0]
            names[base + index] = self.cstring(self.u32(name_table + 4 * i))
        return out, names

    def imports(self):
        rva, _ = self.directories[1]
        out = []
        while True:
            name = self.u32(rva + 12)
            if name == 0:
                return out
            out.append(self.cstring(name))
            rva += 20


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--dll", required=True)
    opts = ap.parse_args()
    try:
        members = []
        rows, _ = read_table(opts.table, members=members)
    except TableError as e:
        print(f"check_dll.py: {e}", file=sys.stderr)
        return 1
    with open(opts.dll, "rb") as f:
        pe = Pe(f.read())
    exports, names = pe.exports()
    failures = []
    expected = set(exported_ordinals(rows)) | {m.ordinal for m in members}
    for row in rows:
        pairs = [(alias, row.ordinal) for alias in row.aliases]
        if row.twin:
            pairs += [(TWIN_OFFSET + alias, row.twin_ordinal) for alias in row.aliases]
        for alias, ordinal in pairs:
            if alias in exports and exports.get(alias) != exports.get(ordinal):
                failures.append(f"alias {alias} is not the function of ordinal {ordinal}")
    missing = sorted(expected - exports.keys())
    extra = sorted(exports.keys() - expected)
    if missing:
        failures.append(f"ordinals in the table but not exported: {missing}")
    if extra:
        failures.append(f"ordinals exported but not in the table: {extra}")
    wanted = {m.ordinal: msvc_name(m) for m in members}
    for ordinal in sorted(names.keys() | wanted.keys()):
        if names.get(ordinal) != wanted.get(ordinal):
            failures.append(
                f"ordinal {ordinal} is named {names.get(ordinal)!r}, the table says "
                f"{wanted.get(ordinal)!r} (only the XML members have names)"
            )
    foreign = [d for d in pe.imports() if d.lower() not in SYSTEM_DLLS]
    if foreign:
        failures.append(f"imports other than system DLLs: {foreign}")
    for failure in failures:
        print(f"check_dll.py: {failure}", file=sys.stderr)
    if not failures:
        print(f"{len(exports)} ordinals exported, {len(names)} of them by name, as the table says")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
