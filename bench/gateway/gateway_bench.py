#!/usr/bin/env python3
"""tdgate with a fleet of simulated controllers, each polled once a second,
and a real broker, inside a private network namespace (the wrapper made by
bench/gateway/CMakeLists.txt runs it through scripts/netns-run). Prints

  gateway_alarm_p99_ms: the 99th percentile of the time from an alarm sent by
      a host to its message at a subscriber (mosquitto_sub), in ms
  gateway_cpu_per_1k_polls_ms: the gateway's processor time (user + system)
      per thousand polls, in ms

and the details on standard error.

  gateway_bench.py --tdgate PROGRAM --tdhost PROGRAM [--controllers N] [--seconds S]
"""
import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "tdgate"))
import fleet  # noqa: E402

ITEM = '[[controller.item]]\nkey = "spindle"\ncall = "Api10"\nargs = [3219]\ninterval_ms = 1000\n'
# Alarms measured, and the pause between two: one host after the other, so
# that each alarm meets the fleet's polls rather than a queue of alarms.
ALARMS = 400
ALARM_PAUSE_S = 0.01


def cpu_seconds(pid):
    """User and system time of process `pid` so far, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stats():
    got = fleet.retained("tdapi/_gateway/bench/stats")
    return json.loads(got[1]) if got else None


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tdgate", required=True)
    parser.add_argument("--tdhost", required=True)
    parser.add_argument("--controllers", type=int, default=200)
    parser.add_argument("--seconds", type=int, default=20, help="the processor time's window")
    opts = parser.parse_args()
    n = opts.controllers

    work = fleet.WorkDir("tdgate-bench.")
    started = []
    try:
        broker = fleet.Broker(work.path)
        broker.start()
        started.append(broker)
        hosts = fleet.Hosts(opts.tdhost, work.path, n)
        started.append(hosts)
        text = fleet.config_text(
            work.path, n, gateway_id="bench", items=ITEM, timeout_ms=2000, heartbeat_s=3600
        )
        gate = fleet.Gateway(opts.tdgate, work.path, text)
        started.append(gate)
        if not fleet.wait_until(lambda: (s := stats()) and s["online"] == n, 60):
            raise RuntimeError(f"not every controller came online: {stats()}")

        # The processor time over a window of polls at the fleet's pace.
        s0, c0, t0 = stats(), cpu_seconds(gate.proc.pid), time.monotonic()
        time.sleep(opts.seconds)
        s1, c1, t1 = stats(), cpu_seconds(gate.proc.pid), time.monotonic()
        polls = s1["polls"] - s0["polls"]
        cpu_ms = (c1 - c0) * 1000
        per_1k = cpu_ms / (polls / 1000) if polls else float("inf")

        # Alarms, while the polls go on: one per host first, so that each
        # host has its alarm connection, then the measured ones.
        sub = fleet.Subscriber(work.path, ["tdapi/+/alarm"], name="alarms")
        started.append(sub)
        for i in range(n):
            hosts.control(f"alarm 1 {-1 - i} 0", hosts.addresses[i])
        sent = {}
        for k in range(ALARMS):
            address = hosts.addresses[k % n]
            sent[k] = time.time()
            answer = hosts.control(f"alarm 1 {k} 0", address)
            if not answer.startswith("ok"):
                raise RuntimeError(f"alarm {k}: {answer}")
            time.sleep(ALARM_PAUSE_S)

        def arrivals():
            out = {}
            for m in sub.messages():
                w = json.loads(m[4])["wparam"]
                if w >= 0 and w not in out:
                    out[w] = m[0]
            return out if len(out) == ALARMS else None

        got = fleet.wait_until(arrivals, 30)
        if not got:
            raise RuntimeError("not every alarm reached the subscriber")
        latencies = [(got[k] - sent[k]) * 1000 for k in range(ALARMS)]
        p99 = percentile(latencies, 99)

        print(
            f"gateway: {n} controllers, {polls} polls in {t1 - t0:.1f} s "
            f"({polls / (t1 - t0):.0f}/s), gateway cpu {cpu_ms:.0f} ms "
            f"({cpu_ms / 10 / (t1 - t0):.1f}% of one core); alarms: {ALARMS}, "
            f"p50 {percentile(latencies, 50):.2f} ms, p99 {p99:.2f} ms, "
            f"max {max(latencies):.2f} ms",
            file=sys.stderr,
        )
        print(f"gateway_alarm_p99_ms: {p99:.2f}")
        print(f"gateway_cpu_per_1k_polls_ms: {per_1k:.1f}")
        return 0
    finally:
        for thing in reversed(started):
            thing.stop()
        work.remove()


if __name__ == "__main__":
    sys.exit(main())
