"""A fleet for tdgate's tests and benchmark: a real MQTT broker (Debian's
mosquitto), simulated controller hosts (tdhost, many addresses in one
process), tdgate with a generated configuration, and real subscribers
(mosquitto_sub). Only loopback addresses are used: run it inside a private
network namespace (scripts/netns-run). Every process it starts is ended by
its pid, and every wait is bounded.
"""

import getpass
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

CONTROL_PORT = 5570
BROKER_PORT = 18830
# Longer than any wait of a test: a process that does not end by then is killed.
STOP_WAIT = 15


def host_address(index):
    """The loopback address of simulated controller `index` (0-based)."""
    return f"127.0.{10 + index // 200}.{10 + index % 200}"


def stop_process(proc, sig=signal.SIGTERM):
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(sig)
    try:
        proc.wait(timeout=STOP_WAIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=STOP_WAIT)


def wait_until(predicate, timeout, step=0.05):
    """The first true value of predicate() within `timeout` seconds, else None."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


class Broker:
    """mosquitto on 127.0.0.1 with a configuration of the test's own."""

    def __init__(self, workdir, port=BROKER_PORT, text=None, persistent=False):
        """`text` replaces the plain anonymous listener on `port`;
        `persistent` keeps sessions and queued messages across a restart."""
        self.workdir = workdir
        self.port = port
        self.conf = os.path.join(workdir, f"mosquitto-{port}.conf")
        self.log = os.path.join(workdir, f"mosquitto-{port}.log")
        text = text or f"listener {port} 127.0.0.1\nallow_anonymous true\n"
        # Started by root, the broker would become the user "mosquitto" and
        # could not read the test's files.
        text += f"user {getpass.getuser()}\n"
        if persistent:
            text += f"persistence true\npersistence_location {workdir}/\n"
        with open(self.conf, "w") as f:
            f.write(text)
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(
            ["mosquitto", "-c", self.conf],
            stdin=subprocess.DEVNULL,
            stdout=open(self.log, "a"),
            stderr=subprocess.STDOUT,
        )
        if not wait_until(lambda: _port_open(self.port), 10):
            raise RuntimeError(f"the broker did not start: {open(self.log).read()}")

    def stop(self):
        stop_process(self.proc)


def _port_open(port, host="127.0.0.1"):
    try:
        with socket.create_connection((host, port), timeout=0.5):
            return True
    except OSError:
        return False


class Hosts:
    """One tdhost process serving `count` simulated controllers from `first`."""

    def __init__(self, tdhost, workdir, count, first=0, control_port=CONTROL_PORT):
        self.addresses = [host_address(first + i) for i in range(count)]
        self.control_port = control_port
        ready = os.path.join(workdir, f"tdhost-{control_port}.ready")
        args = [tdhost, "--no-stdin", "--ready-file", ready]
        args += ["--control", f"127.0.0.1:{control_port}"]
        for a in self.addresses:
            args += ["--address", a]
        self.proc = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        if not wait_until(lambda: os.path.exists(ready) or self.proc.poll() is not None, 20):
            raise RuntimeError("tdhost did not start")
        os.remove(ready)
        self.sock = socket.create_connection(("127.0.0.1", control_port), timeout=30)
        self.reader = self.sock.makefile("r")

    def control(self, line, address=None):
        """The simulator's answer to one control line, for the host on `address`."""
        if address:
            line = f"@{address} {line}"
        self.sock.sendall((line + "\n").encode())
        return self.reader.readline().strip()

    def stop(self, sig=signal.SIGTERM):
        try:
            self.sock.close()
        except OSError:
            pass
        stop_process(self.proc, sig)


def controller_name(index):
    return f"m{index}"


def config_text(
    workdir,
    count,
    gateway_id="t1",
    items=None,
    writes=False,
    timeout_ms=500,
    reconnect_ms=300,
    heartbeat_s=3600,
    stats_s=1,
    broker="",
    gateways=None,
    alarms=True,
):
    """A configuration of `count` controllers on host_address(0 ...). `items`
    is the TOML of each controller's items ("{i}" is its index); `broker` the
    lines of the [broker] table; `gateways`, when given, names each
    controller's gateway (a shared file)."""
    if items is None:
        items = (
            '[[controller.item]]\nkey = "spindle"\ncall = "Api10"\nargs = [3219]\n'
            "interval_ms = 100\n"
        )
    lines = [
        "[gateway]",
        f'id = "{gateway_id}"',
        f"writes = {'true' if writes else 'false'}",
        f"heartbeat_s = {heartbeat_s}",
        f"stats_s = {stats_s}",
        f'state_dir = "{workdir}/state"',
        "[broker]",
        broker or f"port = {BROKER_PORT}",
        "[defaults]",
        f"timeout_ms = {timeout_ms}",
        f"reconnect_ms = {reconnect_ms}",
        f"alarms = {'true' if alarms else 'false'}",
    ]
    for i in range(count):
        lines += ["[[controller]]", f'name = "{controller_name(i)}"', f'host = "{host_address(i)}"']
        if gateways:
            lines.append(f'gateway = "{gateways[i]}"')
        lines.append(items.replace("{i}", str(i)))
    return "\n".join(lines) + "\n"


class Gateway:
    """tdgate run on a configuration file, its log in the work folder."""

    def __init__(self, tdgate, workdir, text, name="tdgate", env=None, args=()):
        self.path = os.path.join(workdir, f"{name}.toml")
        self.log = os.path.join(workdir, f"{name}.log")
        with open(self.path, "w") as f:
            f.write(text)
        self.proc = subprocess.Popen(
            [tdgate, "run", self.path, *args],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=open(self.log, "a"),
            env=dict(os.environ, **(env or {})),
        )

    def log_text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def stop(self, sig=signal.SIGTERM):
        stop_process(self.proc, sig)


class Subscriber:
    """mosquitto_sub recording every message of `topics` with its arrival
    time, retained flag and QoS."""

    def __init__(self, workdir, topics, name="sub", port=BROKER_PORT, session=None, qos=1, args=()):
        self.path = os.path.join(workdir, f"{name}.log")
        cmd = ["mosquitto_sub", "-p", str(port), "-q", str(qos), "-F", "%U %r %q %t %p"]
        if session:  # a session the broker keeps while the subscriber is away
            cmd += ["-c", "-i", session]
        for t in topics:
            cmd += ["-t", t]
        cmd += list(args)
        self.proc = subprocess.Popen(
            cmd, stdin=subprocess.DEVNULL, stdout=open(self.path, "w"), stderr=subprocess.DEVNULL
        )
        time.sleep(0.3)

    def messages(self, topic=None):
        """(time, retained, qos, topic, payload) of each message so far."""
        out = []
        with open(self.path, errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 4)
                if len(parts) < 4:
                    continue
                if len(parts) == 4:
                    parts.append("")
                stamp, retained, qos, name, payload = parts
                if topic is None or name == topic:
                    out.append((float(stamp), retained == "1", int(qos), name, payload))
        return out

    def stop(self):
        stop_process(self.proc)


def retained(topic, port=BROKER_PORT, args=()):
    """(retained flag, payload) of the message the broker keeps on `topic`, or None."""
    cmd = ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", topic]
    cmd += ["-C", "1", "-W", "3", "-F", "%r %p", *args]
    p = subprocess.run(
        cmd,
        capture_output=True,
        timeout=20,
    )
    line = p.stdout.decode().strip()
    if not line:
        return None
    flag, _, payload = line.partition(" ")
    return flag == "1", payload


def publish(topic, payload, port=BROKER_PORT, retain=False):
    cmd = ["mosquitto_pub", "-p", str(port), "-t", topic, "-m", payload, "-q", "1"]
    if retain:
        cmd.append("-r")
    subprocess.run(cmd, check=True, timeout=20)


class WorkDir:
    def __init__(self, prefix):
        self.path = tempfile.mkdtemp(prefix=prefix)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
