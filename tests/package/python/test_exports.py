"""Every export bound from the table, and a call of every argument kind."""

import ctypes
import os
import sys

import pytest

import tdapi

from conftest import HOSTS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "gen"))
import table  # noqa: E402


def test_the_rows_are_the_tables_exports():
    rows, _ = table.read_table(os.path.join(ROOT, "src", "api", "exports.tbl"))
    # The binding leaves out the user extension's forwarding exports.
    expected = table.exported_ordinals([r for r in rows if r.section != "extension"])
    assert {e.ordinal: e.name for e in tdapi.EXPORTS.values()} == expected


def test_every_export_is_bound_with_its_argument_types(lib):
    for export in tdapi.EXPORTS.values():
        function = lib.function(export.ordinal)
        assert len(function.argtypes) == len(export.items), export.name
        assert function.restype is ctypes.c_int32


def test_an_alias_is_the_same_function(remote):
    # 258 is an alias of 10: both read the item written through 9.
    remote.call(9, 3219, 4711)
    assert remote.call(258, 3219) == remote.call(10, 3219) == 4711


# (write, its arguments, read, its arguments, what the read gives back)
ROUND_TRIPS = [
    ("i32 / &i32", 9, (3219, 4711), 10, (3219,), 4711),
    ("i32 as unsigned word", 9, (3219, 0x80004005), 10, (3219,), -2147467259),
    ("u8 / &u8", 23, (5, 0x7F), 22, (5,), 0x7F),
    ("rec<16> / &rec<16>", 1, (2, bytes(range(16))), 2, (2,), bytes(range(16))),
    ("text / tbuf+cap", 44, ("Grüße € 𝄞",), 45, (), "Grüße € 𝄞"),
    ("&i32 in / &i32", 372, (1, -5), 371, (1,), -5),
]


@pytest.mark.parametrize(
    "what,write,args,read,read_args,expected", ROUND_TRIPS, ids=[r[0] for r in ROUND_TRIPS]
)
def test_written_values_read_back(lib, remote, what, write, args, read, read_args, expected):
    assert remote.call(write, *args) == 0
    assert remote.call(read, *read_args) == expected


def test_record_lists_are_bounded_by_the_capacity(remote, control):
    records = remote.call(3, 1)  # buf<16>+cap+&cnt: the host answers 3 records
    assert len(records) == 3 and all(len(r) == 16 for r in records)
    assert len(remote.call(3, 1, capacity=2)) == 2
    # A host claiming far more records than asked for gets no more than the room.
    control.ok(f"@{HOSTS[0]} fault 32 count 100000")
    assert len(remote.call(3, 1, capacity=4)) <= 4


def test_record_lists_with_the_capacity_first(remote, control):
    # text, cap, buf<540>, &cnt (366): the host's model answers 3 records.
    control.ok(f"@{HOSTS[0]} host-defaults model")
    records = remote.call(366, "dir")
    assert len(records) == 3 and all(len(r) == 540 for r in records)
    assert len(remote.call(366, "dir", capacity=2)) == 2
    control.ok(f"@{HOSTS[0]} fault 182 count 100000")
    assert len(remote.call(366, "dir", capacity=4)) <= 4


def test_text_buffers_are_bounded_by_the_capacity(remote):
    remote.call(44, "abcdefgh")
    cut = remote.call(45, capacity=4)
    assert len(cut) <= 4 and "abcdefgh".startswith(cut)


def test_filled_records_and_sized_records(remote):
    filled = remote.call(8, 2)  # buf<268>+count
    assert [len(r) for r in filled] == [268, 268]
    # &i32 in/out, buf<4> sized by the next &i32 in/out, that in/out, u8
    first, records, count = remote.call(352, 2, 3, 1)
    assert isinstance(first, int)
    assert 0 <= count <= 3 and len(records) == count and all(len(r) == 4 for r in records)


def test_arrays_and_bytes_reach_the_host(remote, control):
    records = [bytes([n]) * 48 for n in (1, 2)]
    assert remote.call(61, 7, records) == 0  # i32, arr<48>+count
    # The command carries the value, the count and the first record.
    request = control.last_request(HOSTS[0], 61)
    assert request[4:12] == bytes([7, 0, 0, 0, 2, 0, 0, 0]) and records[0] in request
    assert isinstance(remote.call(306, b"\x00xyz\xff"), int)  # bytes+len, &i32
    assert b"\x00xyz\xff" in control.last_request(HOSTS[0], 115)
    first, second = [b"abcd", b"efgh"], [b"ijkl", b"mnop"]
    assert remote.call(300, first, second, 1, 2, 3) == 0  # arr<4>, arr<4>+count, i32 x3
    request = control.last_request(HOSTS[0], 102)
    assert b"abcdefgh" in request and b"ijklmnop" in request


def test_a_lone_array_shorter_than_its_count_is_refused(remote):
    # The library reads as many records of the first array as the second
    # counts: a shorter first array would be read past its end.
    with pytest.raises(ValueError):
        remote.call(300, [b"abcd"], [b"ijkl", b"mnop"], 1, 2, 3)


def test_sub_object_index_and_counts(remote):
    index = remote.call(73)  # creates a sub-object; the result is its index
    assert 1 <= index <= 19
    assert isinstance(remote.call(82, index), int)  # index, &i32
    assert remote.call("IsRemoteConnected") == 1  # → count
    is_remote, address, length = remote.call("GetRemoteInfo")
    assert (is_remote, address, length) == (1, HOSTS[0], len(HOSTS[0]) + 1)


def test_retry_functions_register_and_clear(lib):
    seen = []
    assert (
        lib.call("SetRetryingCallback", lambda client, status, text, abort: seen.append(status))
        == 0
    )
    assert lib.call("SetRetryingCallback", None) == 0


@pytest.mark.parametrize(
    "args,error",
    [
        ((5, 256), ValueError),  # u8 out of range
        ((5,), TypeError),  # an argument short
        ((5, "x"), TypeError),  # not an int
    ],
)
def test_bad_arguments_are_refused_before_the_call(remote, args, error):
    with pytest.raises(error):
        remote.call(23, *args)


def test_wrong_record_size_is_refused(remote):
    with pytest.raises(ValueError):
        remote.call(1, 2, bytes(15))


def test_unknown_exports(lib):
    for key in (9999, "NoSuchExport"):
        with pytest.raises(LookupError):
            lib.call(key)
