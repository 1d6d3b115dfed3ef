"""The time limit of each call on a session, and its failure in words.

The library retries a failed remote call without limit until the
application's retrying function asks it to stop. Sessions register the
binding's function for their connection; it stops a call once the session's
time is up, or at once when one of the library's own waits timed out (the
session gives the library the same limit), and keeps what it heard, so that
the call's TdError can say what went wrong: "no reply from 127.0.0.1:5566
within 3000 ms (TCP_RECV_TIMEOUT)".

The library calls the function on the thread of the failing call, so each
thread has its own limit; a call made outside a session (Library.call) has
none, and the library retries as it always does.
"""

import ctypes
import threading
import time
from contextlib import contextmanager
from dataclasses import dataclass, field
from typing import Iterator, List, Optional

from ._names import STATUSES, status_name
from ._plan import RETRYING_FN, read_text

# The controller host's command port, the only one the library connects to.
HOST_PORT = 5566
# Longer than any step text of the library ("DoCmd:RecvCmd:Recv PacketStart").
STEP_LIMIT = 128
# Distinct failures kept per call: more says nothing new to a reader.
FAILURES_KEPT = 8
# Pause after a failed reconnect while time is left: a host that is gone
# refuses at once, and reconnecting without a pause would spin a core.
RECONNECT_PAUSE_S = 0.05
# The step text of a failed reconnect ends with this.
RECONNECT_STEP = "Open"

_STATUS = STATUSES
# A time-out of one of the library's own waits: the wait took the whole
# limit, which is no more than what was left of the call's time.
TIME_OUTS = {_STATUS["TCP_RECV_TIMEOUT"], _STATUS["TCP_WAIT_TIMEOUT"]}


@dataclass(frozen=True)
class Failure:
    """One failure the library reported: its transport status and step."""

    status: int
    step: str

    @property
    def reconnect(self) -> bool:
        return self.step.endswith(RECONNECT_STEP)


@dataclass
class CallLimit:
    """What one call on a session may take, and what was heard meanwhile."""

    host: str
    timeout_ms: int
    deadline: float = 0.0
    failures: List[Failure] = field(default_factory=list)
    stopped: bool = False

    def remember(self, failure: Failure) -> None:
        for f in self.failures:
            if f.status == failure.status and f.reconnect == failure.reconnect:
                return
        if len(self.failures) < FAILURES_KEPT:
            self.failures.append(failure)

    def words(self) -> str:
        """The failures in words, "" when nothing was heard."""
        return ", then ".join(failure_words(self.host, self.timeout_ms, f) for f in self.failures)


def _within(timeout_ms: int) -> str:
    return f" within {timeout_ms} ms" if timeout_ms > 0 else ""


def _step_words(step: str) -> str:
    for tail, words in (
        ("Send Data", "sending the request"),
        ("Recv PacketStart", "waiting for the reply"),
        ("Recv Data", "reading the reply"),
        ("Recv PacketEnd", "reading the reply's end"),
    ):
        if step.endswith(tail):
            return words
    return step or "a step of the call"


def failure_words(host: str, timeout_ms: int, f: Failure) -> str:
    name = status_name(f.status)
    where = f"{host}:{HOST_PORT}"
    if f.reconnect:
        return f"no new connection to {where}{_within(timeout_ms)} ({name})"
    if f.status == _STATUS["TCP_RECV_TIMEOUT"]:
        return f"no reply from {where}{_within(timeout_ms)} ({name})"
    if f.status == _STATUS["TCP_PEER_CLOSED"]:
        return f"the host closed the connection ({name})"
    if f.status == _STATUS["TCP_RESET"]:
        return f"the host reset the connection ({name})"
    if f.status == _STATUS["TCP_BAD_CRC"]:
        return f"a reply arrived damaged: its CRC does not match ({name})"
    if f.status == _STATUS["TCP_TOO_LARGE"]:
        return f"the reply was larger than the library's 1 MiB reply buffer ({name})"
    return f"{_step_words(f.step)} failed ({name})"


class Limits:
    """The binding's retrying function of one loaded library, and the limit
    of the call running on each thread."""

    def __init__(self) -> None:
        self._local = threading.local()
        # Kept here for as long as the library may call it.
        self.function = RETRYING_FN(self._on_retrying)

    @contextmanager
    def call(self, host: str, timeout_ms: int) -> Iterator[CallLimit]:
        """The limit of one call made on this thread inside the block."""
        limit = CallLimit(host, timeout_ms, time.monotonic() + timeout_ms / 1000.0)
        outer: Optional[CallLimit] = getattr(self._local, "limit", None)
        self._local.limit = limit
        try:
            yield limit
        finally:
            self._local.limit = outer

    def _on_retrying(self, _client: int, status: int, text: int, abort_flag) -> None:
        limit: Optional[CallLimit] = getattr(self._local, "limit", None)
        if limit is None:
            return  # a call outside a session: the library's own rule
        failure = Failure(status & 0xFFFF, read_text(text, STEP_LIMIT))
        limit.remember(failure)
        now = time.monotonic()
        if limit.timeout_ms > 0 and (now >= limit.deadline or failure.status in TIME_OUTS):
            limit.stopped = True
            if abort_flag:
                abort_flag[0] = 1
            return
        if failure.reconnect:
            pause = RECONNECT_PAUSE_S
            if limit.timeout_ms > 0:
                pause = min(pause, limit.deadline - now)
            if pause > 0:
                time.sleep(pause)


def address_of(function) -> int:
    """The address of a ctypes function, as an export's fn argument takes it."""
    return ctypes.cast(function, ctypes.c_void_p).value or 0
