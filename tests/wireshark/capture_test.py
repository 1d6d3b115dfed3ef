#!/usr/bin/env python3
"""The Wireshark dissector against captured traffic with the simulator.

Run inside tests/discovery/test-lan (a network namespace of its own with a
test LAN of simulated hosts): a scripted exchange between tdctl and a
simulator on loopback is captured with tcpdump on lo, the LAN search on the
test LAN's bridge, and both captures are decoded with
`tshark -X lua_script:tdapi.lua -T json`; the decoded fields are checked
against what tdctl sent and received. A capture of random bytes on the same
ports must decode without a Lua error.

  capture_test.py --tdctl TDCTL --tdhost TDHOST --dissector tdapi.lua [--keep DIR]

--keep DIR leaves the captures (lo.pcap, lan.pcap) in DIR.
"""
import argparse
import json
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HOST = "127.0.0.1"
CONTROL_PORT = 5571
COMMAND_PORT = 5566
ALARM_PORT = 5568
SEARCH_PORT = 8000
# tcpdump's capture buffer: the file transfers and the large reply come in
# bursts of a few megabytes.
CAPTURE_BUFFER_KIB = 65536
# Every wait of this test ends by itself.
WAIT_S = 20
# tdctl's wait for a reply where a fault keeps the right one from coming.
SHORT_TIMEOUT_MS = "500"
# The items the controller model holds: each fault gets its own, so that a
# request is found in the capture by the item it names.
ITEMS = {
    "plain": (3219, 42),
    "sequence": (3220, 43),
    "interim": (3221, 44),
    "crc": (3222, 45),
    "wrong": (3223, 46),
    "short": (3224, 47),
}
TEXT = "héllo wörld ✓"
# How long the simulator keeps a transfer port open for its connection.
TRANSFER_WAIT_MS = 3000
BIG_CHARS = 100000  # a reply of 200,004 bytes: several segments on loopback
FILE_BYTES = 300000
# Ports a search datagram may not name: past 16 bits, and past 64.
BAD_SEARCH_PORTS = ("70000", "99999999999999999999")

args = None


def frame(ftype, payload, param):
    header = struct.pack("<IHHI", len(payload), ftype, 0, param)
    return header + payload + struct.pack("<I", zlib.crc32(header + payload))


def command(code, seq, *values):
    return frame(16, struct.pack("<i" + "I" * len(values), code, *values), code | seq << 16)


class Tcpdump:
    """tcpdump on one interface into a file, until stop(), which fails when
    the kernel dropped a packet (a capture with holes checks nothing)."""

    def __init__(self, interface, path):
        self.path = path
        self.interface = interface
        self.proc = subprocess.Popen(
            ["tcpdump", "--immediate-mode", "-B", str(CAPTURE_BUFFER_KIB), "-Z", "root", "-n"]
            + ["-U", "-i", interface, "-w", path],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
        )
        line = self.proc.stderr.readline()  # "listening on ..." once it captures
        if "listening on" not in line:
            self.proc.kill()
            raise RuntimeError(f"tcpdump on {interface}: {line}{self.proc.stderr.read()}")

    def stop(self):
        time.sleep(0.3)  # the last packets reach the file
        self.proc.send_signal(signal.SIGINT)
        try:
            _, err = self.proc.communicate(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
        dropped = re.search(r"(\d+) packets? dropped by kernel", err)
        if not dropped or dropped.group(1) != "0":
            raise RuntimeError(f"tcpdump on {self.interface} lost packets: {err}")


def tshark(pcap, two_pass=True):
    """(exit status, JSON text, standard error) of tshark with the dissector."""
    cmd = ["tshark", "-n", "-X", "lua_script:" + args.dissector, "-r", pcap]
    cmd += ["-2"] if two_pass else []
    cmd += ["-T", "json", "--no-duplicate-keys", "-J", "frame tcp.segments tdapi tdapi_search data"]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


def as_list(v):
    return v if isinstance(v, list) else [v]


def flatten(node, out):
    """Every field below `node` as name -> [values], subtrees and text items
    included."""
    if isinstance(node, list):
        for x in node:
            flatten(x, out)
        return
    for key, value in node.items():
        if isinstance(value, (dict, list)) and (key.endswith("_tree") or "." not in key):
            flatten(value, out)
        elif isinstance(value, dict):
            flatten(value, out)
            out.setdefault(key, []).append("")
        else:
            for v in as_list(value):
                if isinstance(v, dict):
                    flatten(v, out)
                else:
                    out.setdefault(key, []).append(v)


class Pdu:
    """One decoded frame (or search datagram or answer) of a packet."""

    def __init__(self, frame_number, segments, fields):
        self.frame = frame_number
        self.segments = segments
        self.fields = fields

    def get(self, name, default=None):
        values = self.fields.get(name)
        return values[0] if values else default

    def all(self, name):
        return self.fields.get(name, [])

    def int(self, name, default=None):
        v = self.get(name)
        return default if v is None else int(v, 0)

    def has(self, name):
        return name in self.fields

    def __repr__(self):
        return f"Pdu(frame {self.frame}, {self.fields})"


def decode(pcap):
    rc, out, err = tshark(pcap)
    if rc != 0 or "Lua Error" in out or "Lua Error" in err:
        raise AssertionError(f"tshark failed on {pcap} ({rc}): {err[-2000:]}")
    pdus = []
    for packet in json.loads(out):
        layers = packet["_source"]["layers"]
        number = int(layers["frame"]["frame.number"])
        segments = int(layers.get("tcp.segments", {}).get("tcp.segment.count", "1"))
        for proto in ("tdapi", "tdapi_search"):
            for tree in as_list(layers.get(proto, [])):
                fields = {}
                flatten(tree, fields)
                pdus.append(Pdu(number, segments, fields))
    return pdus


def hex_colons(data):
    return ":".join(f"{b:02x}" for b in data)


def utf16(text):
    return text.encode("utf-16-le")


class Exchange(unittest.TestCase):
    """The scripted exchange, captured once and decoded once."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="td-wireshark.")
        cls.files = os.path.join(cls.work, "files")
        cls.sent = {}  # what tdctl reported, by step
        lo = Tcpdump("lo", os.path.join(cls.work, "lo.pcap"))
        lan = Tcpdump("tdlan0", os.path.join(cls.work, "lan.pcap"))
        host = subprocess.Popen(
            [args.tdhost, "--address", HOST, "--control", f"{HOST}:{CONTROL_PORT}", "--files"]
            + [cls.files, "--ready-file", os.path.join(cls.work, "ready"), "--no-stdin"]
            + ["--transfer-wait", str(TRANSFER_WAIT_MS)],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        try:
            deadline = time.monotonic() + WAIT_S
            while not os.path.exists(os.path.join(cls.work, "ready")):
                if time.monotonic() > deadline or host.poll() is not None:
                    raise RuntimeError("tdhost did not start")
                time.sleep(0.02)
            cls.run_exchange()
        finally:
            host.terminate()
            host.wait(WAIT_S)
            lo.stop()
            lan.stop()
        cls.pdus = decode(lo.path)
        cls.lan = decode(lan.path)

    @classmethod
    def tearDownClass(cls):
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for name in ("lo.pcap", "lan.pcap"):
                shutil.copy(os.path.join(cls.work, name), args.keep)
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def control(cls, line):
        with socket.create_connection((HOST, CONTROL_PORT), timeout=WAIT_S) as s:
            s.sendall(line.encode() + b"\n")
            answer = s.makefile().readline().strip()
        if not answer.startswith("ok"):
            raise RuntimeError(f"control {line!r}: {answer}")
        return answer

    @classmethod
    def tdctl(cls, step, *argv, host=True):
        cmd = [args.tdctl] + (["--host", HOST] if host else []) + ["--json"] + list(argv)
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=WAIT_S * 3)
        cls.sent[step] = [json.loads(line) for line in p.stdout.splitlines() if line]
        return cls.sent[step]

    @classmethod
    def run_exchange(cls):
        for item, value in ITEMS.values():
            cls.control(f"set {item} {value}")
        cls.tdctl("int", "call", "10", str(ITEMS["plain"][0]))
        cls.tdctl("text", "call", "35", TEXT)
        cls.tdctl("record", "call", "1", "7", "0a0b0c")
        cls.tdctl("array in", "call", "63", "5", "0100000002000000")
        cls.tdctl("array out", "call", "5", "7", "3")
        cls.tdctl("two texts", "call", "222", "ab", "cde")
        cls.tdctl("number", "call", "90", "1", "2", "3")
        cls.tdctl("big", "call", "36", str(BIG_CHARS))
        cls.tdctl(
            "sequence", "--interval", "20", "--count", "3", "call", "10", str(ITEMS["sequence"][0])
        )
        cls.control("fault 4 interim 2 once")
        cls.tdctl("interim", "call", "10", str(ITEMS["interim"][0]))
        cls.control("fault 4 crc once")
        cls.tdctl("crc", "--timeout", SHORT_TIMEOUT_MS, "call", "10", str(ITEMS["crc"][0]))
        cls.control("fault 4 wrong-code once")
        cls.tdctl("wrong", "call", "10", str(ITEMS["wrong"][0]))
        cls.control("fault 4 truncate 4 once")
        cls.tdctl("short", "call", "10", str(ITEMS["short"][0]))
        cls.tdctl("probe", "probe")
        cls.alarms()
        cls.transfers()
        cls.raw_frames()
        # The LAN search: a broadcast on the test LAN, answered by its hosts.
        cls.tdctl("search", "discover", "SERIAL-1", host=False)

    @classmethod
    def alarms(cls):
        with subprocess.Popen(
            [args.tdctl, "--host", HOST, "--json", "--count", "1", "--seconds", str(WAIT_S)]
            + ["alarms"],
            stdout=subprocess.PIPE,
            text=True,
        ) as p:
            first = json.loads(p.stdout.readline())  # listening
            cls.control("alarm 2 1 1")  # another kind: no acknowledgement
            cls.control("alarm 1 5 7")
            out = [first] + [json.loads(line) for line in p.stdout.read().splitlines() if line]
            cls.sent["alarms"] = out

    @classmethod
    def transfers(cls):
        local = os.path.join(cls.work, "local")
        os.makedirs(local)
        cls.file_data = bytes(random.Random(27).getrandbits(8) for _ in range(FILE_BYTES))
        up = os.path.join(local, "up.bin")
        with open(up, "wb") as f:
            f.write(cls.file_data)
        cls.tdctl("upload", "upload", up, r"C:\jobs\part.nc")
        cls.tdctl("download", "download", r"C:\jobs\part.nc", os.path.join(local, "down.bin"))
        cls.control("file-fault corrupt once")
        cls.tdctl("upload bad", "upload", up, r"C:\jobs\bad.nc")
        cls.control("file-fault corrupt once")
        cls.tdctl("download bad", "download", r"C:\jobs\part.nc", os.path.join(local, "bad.bin"))
        cls.tdctl("query crc", "query-file", "4", r"C:\jobs\part.nc")
        cls.tdctl("query exists", "query-file", "2", r"C:\jobs\part.nc")
        cls.tdctl("file request", "call", "430", "7")

    @classmethod
    def raw_frames(cls):
        """Frames the library never splits this way, written by hand to the
        simulator: two requests in one segment, a header in pieces, a frame
        that ends in the segment that starts the next, a command the table
        does not have."""
        with socket.create_connection((HOST, COMMAND_PORT), timeout=WAIT_S) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

            def replies(count):
                got = b""
                while len(got) < count * 24:
                    got += s.recv(4096)

            s.sendall(command(4, 5, 9001, 0) + command(4, 6, 9002, 0))
            replies(2)
            third, fourth = command(4, 7, 9003, 0), command(4, 8, 9004, 0)
            for piece in (third[:5], third[5:14], third[14:] + fourth[:3], fourth[3:]):
                s.sendall(piece)
                time.sleep(0.05)  # one segment each
            replies(2)
            s.sendall(command(999, 9))
            s.settimeout(1)
            try:
                s.recv(4096)
            except OSError:
                pass
        # Search datagrams that name no port, to a peer of this test.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            for port in BAD_SEARCH_PORTS:
                udp.sendto(f"{HOST}:{port}\0".encode(), ("127.0.0.2", SEARCH_PORT))
        # The requested file: the host names one it offers.
        cls.control(r"file-offer \DiskC\NcFiles\offered.nc")
        with socket.create_connection((HOST, COMMAND_PORT), timeout=WAIT_S) as s:
            s.sendall(frame(49, b"", 12))
            s.recv(4096)
        # A set-up nobody follows (the simulator gives its port up after
        # TRANSFER_WAIT_MS), then a command connection from that very port.
        with socket.create_connection((HOST, COMMAND_PORT), timeout=WAIT_S) as s:
            s.sendall(frame(32, utf16(r"C:\jobs\orphan.nc"), 0))
            _, ftype, _, param = struct.unpack("<IHHI", s.recv(16)[:12])
        port = param >> 16
        with socket.socket() as s:
            deadline = time.monotonic() + WAIT_S
            while True:
                try:
                    s.bind((HOST, port))
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.1)
            s.settimeout(WAIT_S)
            s.connect((HOST, COMMAND_PORT))
            s.sendall(command(4, 11, 9005, 0))
            s.recv(4096)

    # Helpers over the decoded frames.

    def requests(self, code, a1=None):
        return [
            p
            for p in self.pdus
            if p.int("tdapi.code") == code
            and p.has("tdapi.command_word")
            and (a1 is None or p.int("tdapi.a1") == a1)
        ]

    def request(self, code, a1=None):
        found = self.requests(code, a1)
        self.assertEqual(len(found), 1, f"one request of command {code} a1={a1}: {found}")
        return found[0]

    def answer(self, request):
        """The frame the request's response-in names, which names it back."""
        self.assertTrue(request.has("tdapi.response_in"), request)
        frame_number = request.int("tdapi.response_in")
        found = [
            p
            for p in self.pdus
            if p.frame == frame_number and p.int("tdapi.request_in") == request.frame
        ]
        self.assertEqual(len(found), 1, f"the answer to frame {request.frame}")
        self.assertGreaterEqual(float(found[0].get("tdapi.time")), 0)
        return found[0]

    def outputs(self, step):
        return {o["arg"]: o for o in self.sent[step][0]["outputs"]}

    # The calls, field by field.

    def test_integers_and_the_result_named(self):
        item, value = ITEMS["plain"]
        req = self.request(4, item)
        self.assertEqual((req.int("tdapi.seq"), req.int("tdapi.command_word")), (0, 4))
        self.assertIn("Api10 (10, 258", req.get("tdapi.sent_by"))
        self.assertEqual(req.get("tdapi.reserved_bytes"), "00:00:00:00")
        rep = self.answer(req)
        self.assertEqual(self.outputs("int")[2]["value"], value)
        self.assertEqual(
            (rep.int("tdapi.code"), rep.int("tdapi.result"), rep.get("tdapi.result.name")),
            (4, 0, "S_OK"),
        )
        self.assertEqual(rep.int("tdapi.out.a2"), value)

    def test_counted_text(self):
        req = self.request(31)
        self.assertEqual(req.all("tdapi.text"), [TEXT])
        self.assertEqual(req.int("tdapi.request_length"), 14 + len(utf16(TEXT)))
        self.assertEqual(req.int("tdapi.length"), req.int("tdapi.request_length"))
        self.assertEqual(self.answer(req).get("tdapi.result.name"), "S_OK")

    def test_text_fields_and_fixed_number(self):
        self.assertEqual(self.request(92).all("tdapi.text"), ["ab", "cde"])
        req = self.request(179)
        self.assertEqual(req.int("tdapi.number"), 22)
        self.assertEqual([req.int(f"tdapi.a{k}") for k in (1, 2, 3)], [1, 2, 3])

    def test_records_with_their_size(self):
        req = self.request(34)
        self.assertEqual(req.int("tdapi.a1"), 7)
        self.assertEqual(req.all("tdapi.record"), [hex_colons(bytes.fromhex("0a0b0c") + bytes(13))])
        req = self.request(63)
        self.assertEqual((req.int("tdapi.a1"), req.int("tdapi.a3")), (5, 2))
        self.assertEqual(req.all("tdapi.record"), [hex_colons(bytes.fromhex("0100000002000000"))])

    def test_arrays_with_their_count(self):
        req = self.request(5)
        self.assertEqual((req.int("tdapi.a1"), req.int("tdapi.a3")), (7, 3))
        rep = self.answer(req)
        outputs = self.outputs("array out")
        self.assertEqual(rep.int("tdapi.out.count"), outputs[4]["value"])
        self.assertEqual(
            rep.all("tdapi.out.record"),
            [hex_colons(bytes.fromhex(r)) for r in outputs[2]["records"]],
        )

    def test_reply_over_several_segments(self):
        req = self.request(36)
        self.assertEqual(req.int("tdapi.a2"), BIG_CHARS)
        rep = self.answer(req)
        self.assertEqual(rep.int("tdapi.length"), 4 + 2 * BIG_CHARS)
        self.assertGreater(rep.segments, 1)
        self.assertEqual(rep.get("tdapi.out.text"), self.outputs("big")[1]["text"])
        self.assertEqual(rep.int("tdapi.crc.status"), 1)

    def test_sequence_numbers_on_one_connection(self):
        reqs = self.requests(4, ITEMS["sequence"][0])
        self.assertEqual([r.int("tdapi.seq") for r in reqs], [0, 1, 2])
        self.assertEqual([self.answer(r).int("tdapi.seq") for r in reqs], [0, 1, 2])

    def test_interim_frames_before_the_reply(self):
        req = self.request(4, ITEMS["interim"][0])
        rep = self.answer(req)
        between = [p for p in self.pdus if req.frame < p.frame < rep.frame]
        interim = [p for p in between if p.has("tdapi.interim")]
        self.assertEqual(len(interim), 2, between)
        for p in interim:
            self.assertEqual(p.int("tdapi.param"), 3)
            self.assertTrue(p.has("tdapi.interim") and not p.has("tdapi.request_in"))
            self.assertFalse(p.has("tdapi.code"), "an interim frame's param names no command")
        self.assertEqual(rep.int("tdapi.out.a2"), ITEMS["interim"][1])

    def test_crc_checked(self):
        rep = self.answer(self.request(4, ITEMS["crc"][0]))
        self.assertEqual(rep.int("tdapi.crc.status"), 0)
        self.assertTrue(rep.has("tdapi.bad_crc"))
        self.assertNotEqual(rep.int("tdapi.crc"), rep.int("tdapi.crc.computed"))
        bad = [p for p in self.pdus if p.int("tdapi.crc.status") == 0]
        self.assertEqual(len(bad), 2, "the reply and the corrupted download")
        good = [p for p in self.pdus if p.int("tdapi.crc.status") == 1]
        self.assertGreater(len(good), 40)

    def test_reply_naming_another_command(self):
        rep = self.answer(self.request(4, ITEMS["wrong"][0]))
        self.assertEqual(rep.int("tdapi.code"), 5)
        self.assertTrue(rep.has("tdapi.wrong_reply"))
        self.assertEqual(self.sent["wrong"][0]["resultName"], "E_FAIL")

    def test_reply_shorter_than_its_outputs(self):
        rep = self.answer(self.request(4, ITEMS["short"][0]))
        self.assertEqual(rep.int("tdapi.length"), 4)
        self.assertTrue(rep.has("tdapi.short_reply"))
        self.assertFalse(rep.has("tdapi.out.a2"))
        plain = self.answer(self.request(4, ITEMS["plain"][0]))
        self.assertFalse(plain.has("tdapi.short_reply"))

    def test_frames_split_and_joined_by_hand(self):
        reqs = {p.int("tdapi.a1"): p for p in self.requests(4) if 9000 < p.int("tdapi.a1") < 9005}
        self.assertEqual(sorted(reqs), [9001, 9002, 9003, 9004])
        self.assertEqual(reqs[9001].frame, reqs[9002].frame, "two frames in one segment")
        self.assertEqual([reqs[a].int("tdapi.seq") for a in sorted(reqs)], [5, 6, 7, 8])
        for req in reqs.values():
            self.assertEqual(self.answer(req).int("tdapi.seq"), req.int("tdapi.seq"))
        unknown = self.request(999)
        self.assertTrue(unknown.has("tdapi.unknown_command"))
        # The connection from a former transfer port is still a command connection.
        self.assertEqual(self.answer(self.request(4, 9005)).int("tdapi.seq"), 11)

    def test_probe(self):
        req = [p for p in self.pdus if p.int("tdapi.type") == 1 and p.has("tdapi.response_in")]
        self.assertEqual(len(req), 1)
        self.assertEqual(self.answer(req[0]).int("tdapi.type"), 1)
        self.assertTrue(self.sent["probe"][0]["ok"])

    def test_alarm_and_its_acknowledgement(self):
        alarms = [p for p in self.pdus if p.has("tdapi.alarm.kind")]
        self.assertEqual(
            [(p.int("tdapi.alarm.kind"), p.int("tdapi.alarm.wparam")) for p in alarms],
            [(2, 1), (1, 5)],
        )
        self.assertFalse(alarms[0].has("tdapi.response_in"), "kind 2 is not acknowledged")
        ack = self.answer(alarms[1])
        self.assertEqual((ack.int("tdapi.alarm.ack"), ack.int("tdapi.type")), (0, 16))
        self.assertEqual(alarms[1].int("tdapi.alarm.lparam"), 7)
        self.assertEqual(self.sent["alarms"][1]["lparam"], 7)

    def after(self, frame_number):
        return [p for p in self.pdus if p.frame > frame_number]

    def test_upload_on_the_port_of_its_set_up(self):
        for path, result in ((r"C:\jobs\part.nc", 0), (r"C:\jobs\bad.nc", 0x6000)):
            reqs = [p for p in self.pdus if p.int("tdapi.type") == 32 and p.has("tdapi.path")]
            req = [p for p in reqs if p.get("tdapi.path") == path][0]
            port = self.answer(req).int("tdapi.setup.port")
            self.assertNotIn(port, (0, COMMAND_PORT, ALARM_PORT))
            upload = [p for p in self.after(req.frame) if p.has("tdapi.file.size")][0]
            self.assertEqual(upload.int("tdapi.file.size"), FILE_BYTES)
            self.assertEqual(upload.get("data.data"), hex_colons(self.file_data))
            self.assertEqual(upload.int("tdapi.crc.status"), 1)
            answer = self.answer(upload)
            self.assertEqual(answer.int("tdapi.upload.result"), result)
            self.assertEqual(answer.has("tdapi.upload_failed"), result != 0)
            self.assertEqual(answer.has("tdapi.crc"), result == 0, "a failure: the header alone")
        self.assertEqual(self.sent["upload bad"][0]["resultName"], "TCP_BAD_CRC")

    def test_download_on_the_port_of_its_set_up(self):
        reqs = [p for p in self.pdus if p.int("tdapi.type") == 33 and p.has("tdapi.path")]
        self.assertEqual(len(reqs), 2)
        for req, crc_status in zip(reqs, (1, 0)):
            port = self.answer(req).int("tdapi.setup.port")
            self.assertNotIn(port, (0, COMMAND_PORT, ALARM_PORT))
            later = self.after(req.frame)
            go = [p for p in later if p.int("tdapi.go") == 1][0]
            download = self.answer(go)
            self.assertEqual(
                (download.int("tdapi.file.size"), download.int("tdapi.file.total")),
                (FILE_BYTES, FILE_BYTES),
            )
            self.assertEqual(download.int("tdapi.crc.status"), crc_status)
            if crc_status:
                self.assertEqual(download.get("data.data"), hex_colons(self.file_data))
                done = [p for p in self.after(download.frame) if p.int("tdapi.go") == 0][0]
                self.assertEqual(done.int("tdapi.type"), 32)
        self.assertEqual(self.sent["download bad"][0]["resultName"], "TCP_BAD_CRC")

    def test_file_queries_and_the_file_request_value(self):
        for ftype, answer in ((4, zlib.crc32(self.file_data)), (2, 1)):
            req = [p for p in self.pdus if p.int("tdapi.type") == ftype and p.has("tdapi.path")]
            self.assertEqual(len(req), 1)
            self.assertEqual(req[0].get("tdapi.path"), r"C:\jobs\part.nc")
            self.assertEqual(self.answer(req[0]).int("tdapi.answer"), answer)
        self.assertEqual(self.sent["query crc"][0]["answer"], zlib.crc32(self.file_data))
        req = [p for p in self.pdus if p.int("tdapi.type") == 48 and p.has("tdapi.value")]
        self.assertEqual([p.int("tdapi.value") for p in req], [7])
        self.assertEqual(self.answer(req[0]).int("tdapi.answer"), 0)

    def test_requested_file(self):
        req = [p for p in self.pdus if p.int("tdapi.type") == 49 and p.has("tdapi.value")]
        self.assertEqual([p.int("tdapi.value") for p in req], [12])
        answer = self.answer(req[0])
        self.assertEqual(answer.get("tdapi.path"), r"\DiskC\NcFiles\offered.nc")

    def test_search_datagram_and_its_answers(self):
        lan_self = os.environ["TD_LAN_SELF"]
        hosts = os.environ["TD_LAN_HOSTS"].split()
        # One datagram per attempt: a busy machine may need more than one.
        datagrams = {p.frame: p for p in self.lan if p.has("tdapi_search.port")}
        self.assertTrue(datagrams)
        for d in datagrams.values():
            self.assertEqual(d.get("tdapi_search.address"), lan_self)
            self.assertTrue(8001 <= d.int("tdapi_search.port") <= 9000)
        # The host searched for answers; the other may come too late for the
        # listener, which closes at the first match.
        answers = [p for p in self.lan if p.has("tdapi_search.serial")]
        serials = [p.get("tdapi_search.serial") for p in answers]
        self.assertIn("SERIAL-1", serials)
        self.assertLessEqual(set(serials), {f"SERIAL-{i}" for i in range(1, len(hosts) + 1)})
        for p in answers:
            d = datagrams[p.int("tdapi_search.datagram_in")]
            self.assertIn(str(p.frame), d.all("tdapi_search.answer_in"))
        self.assertEqual(self.sent["search"][0]["address"], hosts[0])

    def test_search_datagram_naming_no_port(self):
        # Each datagram, and an ICMP error quoting it where nothing listens.
        search = [p for p in self.pdus if any(k.startswith("tdapi_search.") for k in p.fields)]
        self.assertGreaterEqual(len(search), len(BAD_SEARCH_PORTS))
        self.assertEqual([p for p in search if not p.has("tdapi_search.bad_datagram")], [])

    def test_loaded_from_the_personal_plugins_folder(self):
        home = os.path.join(self.work, "home")
        plugins = os.path.join(home, ".local", "lib", "wireshark", "plugins")
        os.makedirs(plugins)
        shutil.copy(args.dissector, plugins)
        p = subprocess.run(
            ["tshark", "-n", "-r", os.path.join(self.work, "lo.pcap"), "-T", "fields"]
            + ["-e", "tdapi.code", "-Y", "tdapi.code == 31"],
            capture_output=True,
            text=True,
            timeout=300,
            env=dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")),
        )
        self.assertEqual(p.stdout.split(), ["31", "31"], p.stderr)

    def test_every_request_has_its_answer(self):
        # Commands, set-ups and file queries: the simulator answers each one,
        # the unknown command and the reply with a bad CRC included.
        requests = [
            p
            for p in self.pdus
            if p.has("tdapi.command_word") or p.has("tdapi.path") and not p.has("tdapi.request_in")
        ]
        self.assertGreater(len(requests), 25)
        self.assertEqual([p for p in requests if not p.has("tdapi.response_in")], [])


class RandomBytes(unittest.TestCase):
    """Bytes nobody meant on the dissector's ports: raw noise, and frames with
    random types, params, lengths and payloads (some announcing transfer
    ports and search listeners, which then carry noise of their own)."""

    SEED = 27
    ROUNDS = 60

    def test_decodes_without_a_lua_error(self):
        work = tempfile.mkdtemp(prefix="td-wireshark-random.")
        try:
            capture = Tcpdump("lo", os.path.join(work, "random.pcap"))
            try:
                self.noise(random.Random(self.SEED))
            finally:
                capture.stop()
            for two_pass in (False, True):
                rc, out, err = tshark(capture.path, two_pass)
                self.assertEqual(rc, 0, err)
                self.assertNotIn("Lua Error", out + err)
                self.assertIn('"tdapi"', out)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    @staticmethod
    def random_frame(rng):
        if rng.random() < 0.2:
            return rng.randbytes(rng.randrange(1, 64))
        ftype = rng.choice([1, 2, 3, 4, 16, 16, 16, 32, 33, 48, 49, rng.randrange(65536)])
        code = rng.choice([4, 5, 31, 36, 58, 79, 92, 101, 172, 178, 183, rng.randrange(65536)])
        param = rng.choice([3, 0, code | rng.randrange(256) << 16, rng.randrange(1 << 32)])
        if ftype in (32, 33) and rng.random() < 0.5:
            param = rng.choice([0, 1, 0xFF]) | rng.randrange(20000, 30000) << 16
        payload = struct.pack("<i", code) if rng.random() < 0.7 else b""
        payload += rng.randbytes(rng.choice([0, 1, 3, 4, 8, 13, 40, 300]))
        data = frame(ftype, payload, param)
        if rng.random() < 0.2:  # a bad CRC
            data = data[:-1] + bytes([data[-1] ^ 1])
        return data

    def noise(self, rng):
        """Both ways on fresh connections to 127.0.0.2 (a peer of this test,
        not the simulator): the command and alarm ports, the ports the random
        set-up replies name, and search listeners."""
        peer = "127.0.0.2"
        ports = [COMMAND_PORT, ALARM_PORT] + [rng.randrange(20000, 30000) for _ in range(4)]
        listeners = []
        for port in ports:
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((peer, port))
            s.listen(4)
            listeners.append(s)
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            for round_number in range(self.ROUNDS):
                if round_number % 10 == 0:
                    port = rng.choice(ports[2:])
                    datagram = f"{peer}:{port}\0".encode()
                    udp.sendto(rng.choice([datagram, rng.randbytes(20)]), (peer, SEARCH_PORT))
                server = rng.choice(listeners)
                with socket.create_connection(server.getsockname(), timeout=WAIT_S) as c:
                    a, _ = server.accept()
                    with a:
                        for _ in range(rng.randrange(1, 6)):
                            side = rng.choice([c, a])
                            side.sendall(self.random_frame(rng))
                        c.settimeout(0.01)
                        a.settimeout(0.01)
                        for side in (c, a):
                            try:
                                while side.recv(65536):
                                    pass
                            except OSError:
                                pass
        finally:
            udp.close()
            for s in listeners:
                s.close()


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tdctl", required=True)
    parser.add_argument("--tdhost", required=True)
    parser.add_argument("--dissector", required=True)
    parser.add_argument("--keep", help="a folder for the captures")
    args, rest = parser.parse_known_args()
    if "TD_LAN_SELF" not in os.environ:
        sys.exit("capture_test.py: run it inside tests/discovery/test-lan")
    for tool in ("tshark", "tcpdump"):
        if not shutil.which(tool):
            sys.exit(f"capture_test.py: no {tool} (scripts/install-deps installs it)")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
