#!/usr/bin/env python3
"""The built tdgate with a real broker and real subscribers against
simulated controllers, inside a private network namespace
(scripts/netns-run): values published on change and retained, statuses and
the last will, alarms in order while the broker is away and across a
restart of the gateway, silent and killed controllers, writes refused and
allowed, TLS with a client certificate and a password, and the check of a
configuration.

  fleet_test.py --tdgate PROGRAM --tdhost PROGRAM
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet  # noqa: E402

opts = None


class FleetCase(unittest.TestCase):
    """A work folder, and everything started in it stopped at the end."""

    def setUp(self):
        self.work = fleet.WorkDir("tdgate-test.")
        self.dir = self.work.path
        self.started = []

    def tearDown(self):
        for thing in reversed(self.started):
            thing.stop()
        try:
            for thing in self.started:
                if isinstance(thing, fleet.Gateway):
                    self.assertNotIn("Sanitizer", thing.log_text(), thing.log)
        finally:
            self.work.remove()

    def keep(self, thing):
        self.started.append(thing)
        return thing

    def broker(self, **kw):
        b = self.keep(fleet.Broker(self.dir, **kw))
        b.start()
        return b

    def hosts(self, count, **kw):
        return self.keep(fleet.Hosts(opts.tdhost, self.dir, count, **kw))

    def gateway(self, text, **kw):
        return self.keep(fleet.Gateway(opts.tdgate, self.dir, text, **kw))

    def subscriber(self, topics, **kw):
        return self.keep(fleet.Subscriber(self.dir, topics, **kw))

    def wait_status(self, name, status, timeout=10, port=fleet.BROKER_PORT):
        topic = f"tdapi/{name}/status"
        got = fleet.wait_until(lambda: fleet.retained(topic, port) == (True, status), timeout)
        self.assertTrue(got, f"{topic} is not {status}")

    def wait_value(self, sub, name, key, value, timeout=10):
        topic = f"tdapi/{name}/item/{key}"
        found = fleet.wait_until(
            lambda: [m for m in sub.messages(topic) if json.loads(m[4])["value"] == value], timeout
        )
        self.assertTrue(found, f"{topic} never showed {value}: {sub.messages(topic)}")
        return found[0]


class Values(FleetCase):
    def test_values_on_change_retained_with_status_and_last_will(self):
        self.broker()
        hosts = self.hosts(3)
        sub = self.subscriber(["tdapi/#"])
        gate = self.gateway(fleet.config_text(self.dir, 3))
        for i in range(3):
            self.wait_status(fleet.controller_name(i), "online")
        first = self.wait_value(sub, "m0", "spindle", 65602)
        self.assertEqual(first[1:3], (False, 1))  # live, QoS 1
        self.assertRegex(json.loads(first[4])["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")

        self.assertEqual(hosts.control("set 3219 42", hosts.addresses[0]), "ok")
        self.wait_value(sub, "m0", "spindle", 42)
        # About ten polls a second, yet only the changes go out.
        time.sleep(1.5)
        values = [json.loads(m[4])["value"] for m in sub.messages("tdapi/m0/item/spindle")]
        self.assertEqual(values, [65602, 42])
        self.assertEqual(len(sub.messages("tdapi/m1/item/spindle")), 1)
        # A subscriber that comes later gets the latest state from the broker.
        self.assertEqual(fleet.retained("tdapi/m0/item/spindle")[0], True)
        self.assertEqual(json.loads(fleet.retained("tdapi/m0/item/spindle")[1])["value"], 42)
        self.assertEqual(fleet.retained("tdapi/_gateway/t1/status"), (True, "online"))
        stats = json.loads(fleet.retained("tdapi/_gateway/t1/stats")[1])
        self.assertEqual((stats["controllers"], stats["online"]), (3, 3))
        self.assertGreater(stats["polls"], 20)
        self.assertEqual(stats["changes"], 4)

        # Killed without a word: the broker says so through the last will.
        gate.stop(signal.SIGKILL)
        self.assertTrue(
            fleet.wait_until(
                lambda: fleet.retained("tdapi/_gateway/t1/status") == (True, "offline"), 10
            )
        )

    def test_the_metrics_page(self):
        self.broker()
        self.hosts(2)
        text = fleet.config_text(self.dir, 2).replace("[broker]", "metrics_port = 9568\n[broker]")
        self.gateway(text)
        self.wait_status("m1", "online")

        def get(path):
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:9568{path}", timeout=10) as r:
                    return r.status, r.read().decode()
            except urllib.error.HTTPError as e:
                return e.code, ""

        status, page = get("/metrics")
        self.assertEqual(status, 200)
        self.assertIn("# TYPE tdgate_polls_total counter\n", page)
        self.assertIn('tdgate_online{gateway="t1"} 2\n', page)
        polls = [line for line in page.splitlines() if line.startswith("tdgate_polls_total{")]
        self.assertGreater(int(polls[0].split()[-1]), 0)
        self.assertEqual(get("/")[0], 404)

    def test_an_error_of_the_host_keeps_the_controller_online(self):
        self.broker()
        hosts = self.hosts(1)
        sub = self.subscriber(["tdapi/#"])
        # The host answers every read of the item with E_FAIL from the start.
        self.assertEqual(hosts.control("fault 4 reply 0540008000000000"), "ok")
        self.gateway(fleet.config_text(self.dir, 1))
        failing = fleet.wait_until(
            lambda: (s := fleet.retained("tdapi/_gateway/t1/stats"))
            and json.loads(s[1])["poll_failures"] > 3,
            5,
        )
        self.assertTrue(failing)
        self.assertEqual(fleet.retained("tdapi/m0/status"), (True, "online"))
        self.assertEqual(sub.messages("tdapi/m0/item/spindle"), [])
        hosts.control("clear")
        self.wait_value(sub, "m0", "spindle", 65602, timeout=3)

    def test_a_clean_stop_says_every_controller_is_offline(self):
        self.broker()
        self.hosts(2)
        gate = self.gateway(fleet.config_text(self.dir, 2))
        self.wait_status("m1", "online")
        gate.stop()
        self.assertEqual(gate.proc.returncode, 0)
        for topic in ("tdapi/m0/status", "tdapi/m1/status", "tdapi/_gateway/t1/status"):
            self.assertEqual(fleet.retained(topic), (True, "offline"), topic)
        log = gate.log_text()
        self.assertIn(f"<5>controller m0 ({fleet.host_address(0)}): online", log)
        self.assertIn("<6>stopping", log)


def alarm_values(sub, name):
    """The wparams of the alarms of controller `name`, duplicates (QoS 1
    delivers at least once) folded, in the order of arrival."""
    seen, order = set(), []
    for m in sub.messages(f"tdapi/{name}/alarm"):
        body = json.loads(m[4])
        if body["seq"] not in seen:
            seen.add(body["seq"])
            order.append(body["wparam"])
    return order


class Alarms(FleetCase):
    def send(self, hosts, index, wparam):
        answer = hosts.control(f"alarm 1 {wparam} {100 + index}", hosts.addresses[index])
        self.assertTrue(answer.startswith("ok ack=0"), answer)

    def test_alarms_in_order_while_the_broker_is_away_and_across_a_restart(self):
        broker = self.broker(persistent=True)
        hosts = self.hosts(2)
        # A subscriber whose session the broker keeps, so that it misses
        # nothing while either of them is away.
        sub = self.subscriber(["tdapi/+/alarm"], session="alarm-watch")
        text = fleet.config_text(self.dir, 2)
        gate = self.gateway(text)
        self.wait_status("m1", "online")
        for n in range(1, 4):
            self.send(hosts, 0, n)
            self.send(hosts, 1, n)
        self.assertTrue(fleet.wait_until(lambda: len(alarm_values(sub, "m1")) == 3, 10))
        first = sub.messages("tdapi/m0/alarm")[0]
        self.assertEqual(first[2], 1)
        body = json.loads(first[4])
        self.assertEqual((body["wparam"], body["lparam"]), (1, 100))

        broker.stop()
        t0 = time.monotonic()
        for n in range(4, 9):
            self.send(hosts, 0, n)
            self.send(hosts, 1, n)
        # The gateway stops and starts again while the broker is away: what
        # it kept for the broker waits on disk.
        gate.stop()
        gate = self.gateway(text, name="tdgate-again")
        self.assertTrue(fleet.wait_until(lambda: "controller m1" in gate.log_text(), 10))
        for n in range(9, 13):
            self.send(hosts, 0, n)
            self.send(hosts, 1, n)
        time.sleep(max(0.0, 10 - (time.monotonic() - t0)))
        broker.start()

        for name in ("m0", "m1"):
            self.assertTrue(
                fleet.wait_until(lambda: len(alarm_values(sub, name)) == 12, 30),
                f"{name}: {alarm_values(sub, name)}",
            )
            self.assertEqual(alarm_values(sub, name), list(range(1, 13)))
        stats = fleet.wait_until(
            lambda: (s := fleet.retained("tdapi/_gateway/t1/stats"))
            and json.loads(s[1])["alarms_queued"] == 0
            and json.loads(s[1]),
            10,
        )
        self.assertTrue(stats)
        self.assertEqual(stats["alarms_dropped"], 0)

    def test_a_full_queue_gives_way_oldest_first(self):
        self.hosts(1)
        text = fleet.config_text(self.dir, 1).replace("[broker]", "alarm_queue = 3\n[broker]")
        gate = self.gateway(text)  # no broker at all yet
        hosts = self.started[0]
        self.assertTrue(fleet.wait_until(lambda: "online" in gate.log_text(), 10))
        for n in range(1, 6):
            self.send(hosts, 0, n)
        self.broker()
        sub = self.subscriber(["tdapi/+/alarm"])
        self.assertTrue(fleet.wait_until(lambda: "connected" in gate.log_text(), 15))
        # The gateway hands what it kept to the broker as soon as it is
        # connected, possibly before this subscriber: ask the stats instead.
        stats = fleet.wait_until(
            lambda: (s := fleet.retained("tdapi/_gateway/t1/stats")) and json.loads(s[1]), 10
        )
        self.assertEqual(stats["alarms_dropped"], 2)
        self.assertIn("the oldest, tdapi/m0/alarm seq 1, is dropped", gate.log_text())
        self.send(hosts, 0, 6)
        self.assertTrue(fleet.wait_until(lambda: alarm_values(sub, "m0")[-1:] == [6], 10))
        # What the subscriber saw of the kept ones came before, in order.
        seen = alarm_values(sub, "m0")
        self.assertEqual(seen, [3, 4, 5, 6][-len(seen) :])


class Faults(FleetCase):
    def test_silent_and_killed_controllers_go_offline_and_come_back(self):
        self.broker()
        hosts = self.hosts(2)
        lone = self.keep(fleet.Hosts(opts.tdhost, self.dir, 1, first=2, control_port=5571))
        sub = self.subscriber(["tdapi/#"])
        self.gateway(fleet.config_text(self.dir, 3))
        for i in range(3):
            self.wait_status(fleet.controller_name(i), "online")

        self.assertEqual(hosts.control("fault * silence", hosts.addresses[1]), "ok")
        silenced = time.monotonic()
        self.wait_status("m1", "offline", timeout=5)
        # Its wait limit (500 ms) and one poll interval, with room for a busy machine.
        self.assertLess(time.monotonic() - silenced, 2.5)
        # The silent one holds up no other: m0's change goes out at once.
        hosts.control("set 3219 7", hosts.addresses[0])
        changed = time.time()
        got = self.wait_value(sub, "m0", "spindle", 7, timeout=5)
        self.assertLess(got[0] - changed, 1.0)

        self.assertEqual(hosts.control("clear", hosts.addresses[1]), "ok")
        self.wait_status("m1", "online", timeout=10)

        lone.stop(signal.SIGKILL)
        self.wait_status("m2", "offline", timeout=5)
        lone = self.keep(fleet.Hosts(opts.tdhost, self.dir, 1, first=2, control_port=5571))
        self.wait_status("m2", "online", timeout=10)
        self.assertTrue(
            fleet.wait_until(
                lambda: json.loads(fleet.retained("tdapi/_gateway/t1/stats")[1])["reconnects"] >= 2,
                5,
            )
        )
        # m2 came back: its alarms reach the broker again.
        alarms = self.subscriber(["tdapi/m2/alarm"], name="alarms")
        self.assertTrue(lone.control("alarm 1 9 9").startswith("ok ack=0"))
        self.assertTrue(fleet.wait_until(lambda: alarm_values(alarms, "m2") == [9], 10))


WRITABLE = (
    '[[controller.item]]\nkey = "spindle"\ncall = "Api10"\nargs = [3219]\ninterval_ms = 100\n'
    'write = "Api9"\n'
    '[[controller.item]]\nkey = "fixed"\ncall = 10\nargs = [5]\ninterval_ms = 100\n'
)


class Writes(FleetCase):
    def write(self, sub, key, payload, retain=False):
        """The result of one write request."""
        topic = f"tdapi/m0/set/{key}/result"
        before = len(sub.messages(topic))
        fleet.publish(f"tdapi/m0/set/{key}", payload, retain=retain)
        got = fleet.wait_until(
            lambda: len(sub.messages(topic)) > before and sub.messages(topic), 10
        )
        self.assertTrue(got, f"no result on {topic}")
        return json.loads(got[before][4])

    def test_writes_are_refused_by_default(self):
        self.broker()
        self.hosts(1)
        sub = self.subscriber(["tdapi/#"])
        gate = self.gateway(fleet.config_text(self.dir, 1, items=WRITABLE))
        self.wait_value(sub, "m0", "spindle", 65602)
        answer = self.write(sub, "spindle", "77")
        self.assertEqual((answer["ok"], answer["error"]), (False, "writes are off"))
        time.sleep(0.5)
        values = [json.loads(m[4])["value"] for m in sub.messages("tdapi/m0/item/spindle")]
        self.assertEqual(values, [65602])
        self.assertIn(
            "<4>controller m0: a write to spindle is refused: writes are off", gate.log_text()
        )

    def test_only_marked_items_are_written(self):
        self.broker()
        self.hosts(1)
        sub = self.subscriber(["tdapi/#"])
        gate_text = fleet.config_text(self.dir, 1, items=WRITABLE, writes=True)
        gate = self.gateway(gate_text)
        self.wait_value(sub, "m0", "spindle", 65602)
        answer = self.write(sub, "spindle", "77")
        self.assertEqual((answer["ok"], answer["result"]), (True, 0))
        self.wait_value(sub, "m0", "spindle", 77, timeout=3)

        refusals = [
            ("fixed", "1", False, "the item is not writable"),
            ("nosuch", "1", False, "no item nosuch"),
            ("spindle", "abc", False, 'expected a whole number or a text at "abc"'),
            ("spindle", "[1, 2]", False, "the request gives 2 values, the item takes 1"),
            ("spindle", '"x"', False, "a number is expected"),
        ]
        for key, payload, retain, why in refusals:
            answer = self.write(sub, key, payload, retain)
            self.assertEqual((answer["ok"], answer.get("error")), (False, why), (key, payload))
        values = [json.loads(m[4])["value"] for m in sub.messages("tdapi/m0/item/spindle")]
        self.assertEqual(values, [65602, 77])
        self.assertEqual(len(sub.messages("tdapi/m0/item/fixed")), 1)
        self.assertIn("a write to fixed is refused: the item is not writable", gate.log_text())

        # A request left retained on the broker is carried out when it comes,
        # never again when the gateway subscribes anew.
        self.assertTrue(self.write(sub, "spindle", "78", retain=True)["ok"])
        self.wait_value(sub, "m0", "spindle", 78, timeout=3)
        gate.stop()
        topic = "tdapi/m0/set/spindle/result"
        before = len(sub.messages(topic))
        self.gateway(gate_text, name="tdgate-again")
        got = fleet.wait_until(lambda: sub.messages(topic)[before:], 10)
        self.assertTrue(got)
        self.assertEqual(json.loads(got[0][4])["error"], "a retained request is not carried out")


def make_certificates(folder):
    """A CA, a broker certificate for 127.0.0.1 and a client certificate,
    all signed by the CA, made with openssl."""

    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, timeout=60, cwd=folder)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=tdgate test CA", "-keyout", "ca.key", "-out", "ca.pem")  # fmt: skip
    for name, extra in (("server", "subjectAltName=IP:127.0.0.1"), ("client", "")):
        run("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={name}", "-keyout",
            f"{name}.key", "-out", f"{name}.csr")  # fmt: skip
        ext = os.path.join(folder, f"{name}.ext")
        with open(ext, "w") as f:
            f.write(extra + "\n" if extra else "basicConstraints=CA:FALSE\n")
        run("x509", "-req", "-in", f"{name}.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", f"{name}.pem")  # fmt: skip


class Security(FleetCase):
    TLS_PORT = 18883

    def secure_broker(self):
        make_certificates(self.dir)
        passwords = os.path.join(self.dir, "passwords")
        with open(passwords, "w") as f:
            f.write("tdgate:right horse battery\n")
        # Hashed in place: the password never stands on a command line.
        subprocess.run(["mosquitto_passwd", "-U", passwords], check=True, timeout=30)
        d = self.dir
        text = (
            "per_listener_settings true\n"
            f"listener {fleet.BROKER_PORT} 127.0.0.1\nallow_anonymous true\n"
            f"listener {self.TLS_PORT} 127.0.0.1\nallow_anonymous false\n"
            f"password_file {passwords}\ncafile {d}/ca.pem\ncertfile {d}/server.pem\n"
            f"keyfile {d}/server.key\nrequire_certificate true\n"
        )
        self.broker(text=text)

    def tls_config(self, env_name):
        d = self.dir
        broker = (
            f'host = "127.0.0.1"\nport = {self.TLS_PORT}\nuser = "tdgate"\n'
            f'password_env = "{env_name}"\n'
            f'ca = "{d}/ca.pem"\ncert = "{d}/client.pem"\nkey = "{d}/client.key"'
        )
        return fleet.config_text(self.dir, 1, broker=broker)

    def test_tls_with_a_client_certificate_and_a_password(self):
        self.secure_broker()
        self.hosts(1)
        gate = self.gateway(self.tls_config("TDGATE_PW"), env={"TDGATE_PW": "right horse battery"})
        self.wait_status("m0", "online")
        self.assertIn(f"broker 127.0.0.1:{self.TLS_PORT}: connected", gate.log_text())
        self.assertNotIn("right horse battery", gate.log_text())

    def test_a_wrong_password_is_refused_and_never_logged(self):
        self.secure_broker()
        self.hosts(1)
        gate = self.gateway(self.tls_config("TDGATE_PW"), env={"TDGATE_PW": "wrong horse"})
        self.assertTrue(fleet.wait_until(lambda: "refuses the gateway" in gate.log_text(), 10))
        self.assertIn("<3>broker 127.0.0.1:18883 refuses the gateway:", gate.log_text())
        self.assertIsNone(fleet.retained("tdapi/m0/status"))
        self.assertNotIn("wrong horse", gate.log_text())
        gate.stop()

        gate = self.gateway(self.tls_config("TDGATE_NONE"), name="tdgate-nopw")
        self.assertEqual(gate.proc.wait(timeout=10), 1)
        self.assertIn("the environment has no TDGATE_NONE", gate.log_text())


class Check(FleetCase):
    def check(self, text):
        path = os.path.join(self.dir, "check.toml")
        with open(path, "w") as f:
            f.write(text)
        p = subprocess.run([opts.tdgate, "check", path], capture_output=True, timeout=30)
        return p.returncode, p.stdout.decode(), p.stderr.decode(), path

    def test_check_names_errors_by_line(self):
        rc, out, err, path = self.check(fleet.config_text(self.dir, 2, items=WRITABLE))
        self.assertEqual(rc, 0, err)
        self.assertIn("ok: gateway t1, 2 controllers, 4 items (2 writable, writes off)", out)
        bad = fleet.config_text(self.dir, 1).replace('call = "Api10"', 'call = "Api8"')
        rc, out, err, path = self.check(bad)
        self.assertEqual(rc, 1)
        line = bad.splitlines().index('call = "Api8"') + 1
        self.assertEqual(
            err.strip(),
            f'{path}:{line}: controller "m0": item "spindle": Api8 takes buf<268>, count: '
            "an item cannot give its buf<268> argument",
        )

    def test_command_line(self):
        p = subprocess.run([opts.tdgate, "--help"], capture_output=True, timeout=30)
        self.assertEqual(p.returncode, 0)
        self.assertIn("tdgate run CONFIG", p.stdout.decode())
        for args in (["run"], ["check", "x.toml", "--id", "a/b"], ["serve", "x.toml"]):
            p = subprocess.run([opts.tdgate, *args], capture_output=True, timeout=30)
            self.assertEqual(p.returncode, 2, args)
            self.assertTrue(p.stderr.decode().endswith("(see tdgate --help)\n"), args)


class Sharing(FleetCase):
    def test_two_gateways_share_one_file(self):
        self.broker()
        self.hosts(4)
        text = fleet.config_text(self.dir, 4, gateways=["a", "b", "a", "b"])
        a = self.gateway(text.replace('id = "t1"', 'id = "a"'), name="gate-a")
        b = self.gateway(text, name="gate-b", args=["--id", "b"])
        for i in range(4):
            self.wait_status(fleet.controller_name(i), "online")
        self.assertIn("gateway a: 2 controllers", a.log_text())
        self.assertIn("gateway b: 2 controllers", b.log_text())
        self.assertNotIn("controller m1", a.log_text())
        b.stop(signal.SIGKILL)
        self.assertTrue(
            fleet.wait_until(
                lambda: fleet.retained("tdapi/_gateway/b/status") == (True, "offline"), 10
            )
        )
        self.assertEqual(fleet.retained("tdapi/_gateway/a/status"), (True, "online"))


def main():
    global opts
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tdgate", required=True)
    parser.add_argument("--tdhost", required=True)
    opts, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
