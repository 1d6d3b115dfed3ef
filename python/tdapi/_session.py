"""What applications do most: a remote session, connection handles, alarms."""

import ctypes
import itertools
import queue
import time
from contextlib import contextmanager
from dataclasses import dataclass
from typing import Any, Callable, Iterator, List, Optional, Tuple

from . import _library, _transfer, _why
from ._library import TWINS, Key, Library, Probe, TdError, find_export
from ._names import RESULTS
from ._plan import ALARM_FN
from ._transfer import LocalPath, Progress

# How long a connection attempt and each call may take unless the caller says.
DEFAULT_TIMEOUT_MS = 3000


@dataclass(frozen=True)
class Alarm:
    """One alarm from the host: ``wparam`` and ``lparam`` as it sent them,
    ``time`` when it arrived (time.time())."""

    wparam: int
    lparam: int
    time: float


AlarmCallback = Callable[[Alarm], None]


class Alarms:
    """A registered alarm receiver, as a context manager and an iterator.

    With a callback, each alarm is handed to it on the library's alarm
    thread (keep it short; an exception there is printed and dropped).
    Without one, alarms queue up for ``get()`` and iteration. Leaving the
    ``with`` block (or ``close()``) removes the receiver."""

    _data = itertools.count(1)

    def __init__(self, session: "_Session", callback: Optional[AlarmCallback] = None):
        self._session = session
        self._callback = callback
        self._queue: "queue.Queue[Alarm]" = queue.Queue()
        self._receiver = ALARM_FN(self._receive)
        self.index = 0
        address = ctypes.cast(self._receiver, ctypes.c_void_p).value
        self.index = session._call_export(39, address, next(self._data))

    def _receive(self, _data: int, wparam: int, lparam: int) -> None:
        alarm = Alarm(wparam, lparam, time.time())
        if self._callback is not None:
            self._callback(alarm)
        else:
            self._queue.put(alarm)

    def get(self, timeout: Optional[float] = None) -> Optional[Alarm]:
        """The next alarm, waiting at most ``timeout`` seconds (None: for
        ever); None when none came."""
        try:
            return self._queue.get(timeout=timeout)
        except queue.Empty:
            return None

    def __iter__(self) -> Iterator[Alarm]:
        """Alarms as they come, until the receiver is closed."""
        while self.index:
            alarm = self.get(timeout=0.1)
            if alarm is not None:
                yield alarm

    def close(self) -> None:
        """Removes the receiver; the library calls it no more afterwards."""
        if self.index:
            index, self.index = self.index, 0
            self._session._call_export(40, index)

    def __enter__(self) -> "Alarms":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()


class _Session:
    """What Remote and Link share: calls, alarms and file transfers."""

    def __init__(self, host: str, timeout_ms: int, lib: Optional[Library]):
        self.host = host
        self.timeout_ms = timeout_ms
        self.library = lib or _library.library()
        self.open = False

    def _route(self, key: Key) -> Tuple[int, Tuple[Any, ...]]:
        """The ordinal that does export ``key`` on this session, and the
        inputs that come before the caller's."""
        raise NotImplementedError

    def _connected(self) -> bool:
        raise NotImplementedError

    @contextmanager
    def _told(self) -> Iterator[None]:
        """Runs a call of this session within its time limit; a TdError
        raised inside names the host, what the limit heard, and whether the
        connection is closed now (the library closes it when a call is
        stopped, and every later call fails at once until it is opened
        again)."""
        with self.library.limits.call(self.host, self.timeout_ms) as limit:
            try:
                yield
            except TdError as error:
                reason = limit.words()
                if not error.reason and not self._connected():
                    reason = (reason + "; " if reason else "") + "the connection is closed"
                raise error.seen_from(self.host, reason) from None

    def _call_export(self, key: Key, *inputs: Any, capacity: Optional[int] = None) -> Any:
        ordinal, lead = self._route(key)
        with self._told():
            return self.library.call(ordinal, *lead, *inputs, capacity=capacity)

    def _invoke_export(self, key: Key, *inputs: Any) -> Tuple[int, List[Any]]:
        ordinal, lead = self._route(key)
        with self.library.limits.call(self.host, self.timeout_ms):
            return self.library.invoke(ordinal, *lead, *inputs)

    def _failed_open(self, function: str, result: int, started: float) -> TdError:
        """The error of a failed InitRemote or OpenLink, with the reason the
        binding finds: a connect that took the whole time limit timed out;
        otherwise a probe of the host, and for InitRemote the extension."""
        if self.timeout_ms > 0 and time.monotonic() - started >= self.timeout_ms / 1000.0:
            reason = f"no reply from host {self.host}:{_why.HOST_PORT} within {self.timeout_ms} ms"
        else:
            reason = _why.open_reason(
                self.library, self.host, self.timeout_ms, needs_extension=function == "InitRemote"
            )
        return TdError(function, result, host=self.host, reason=reason)

    def _check_open(self) -> None:
        if not self.open:
            raise RuntimeError(f"the session with {self.host} is closed")

    def call(self, key: Key, *inputs: Any, capacity: Optional[int] = None) -> Any:
        """Calls export ``key`` (ordinal or code name) with the inputs on
        this session's connection; see Library.call for what comes back."""
        self._check_open()
        return self._call_export(key, *inputs, capacity=capacity)

    def alarms(self, callback: Optional[AlarmCallback] = None) -> Alarms:
        """Registers an alarm receiver on this connection (see Alarms)."""
        self._check_open()
        return Alarms(self, callback)

    def upload(self, local: LocalPath, remote: str, progress: Optional[Progress] = None) -> int:
        """Sends the local file ``local`` to the host's file ``remote``
        (e.g. ``r"\\DiskC\\NcFiles\\part.nc"``) and returns its size in
        bytes once the host has stored it.

        ``progress(done, total)`` (bytes) is called on this thread while
        it waits, a few times a second whenever the count has moved, the
        last time with the count at the end (``total`` when the file went
        through).
        TdError: ``E_FAIL`` from UploadFile when the transfer does not start
        (the local file cannot be opened, before any traffic, its ``reason``
        then "LOCAL: no such file"; the host refuses; no transfer
        connection), else the transport status or the
        host's answer of the failed transfer (``"TCP_BAD_CRC"``, ``status``
        True).

        There is no cancel: an exception in ``progress`` or a
        KeyboardInterrupt while waiting is raised only once the transfer
        has ended, so that the library never calls into a process that left
        it behind (the host may then hold the whole file or part of it)."""
        return _transfer.upload(self, _transfer.local_path(local), remote, progress)

    def download(
        self,
        remote: str,
        local: LocalPath,
        progress: Optional[Progress] = None,
        keep_partial: bool = False,
    ) -> int:
        """Receives the host's file ``remote`` into the local file ``local``
        and returns its size in bytes once it is stored.

        The bytes go to a temporary file beside ``local``, which replaces
        ``local`` only once the whole file has arrived with a matching CRC:
        an existing ``local`` stays untouched by a failed or interrupted
        download, and a file that is there is whole. What arrived of a
        failed one is removed, or kept as ``local`` + ``".part"`` with
        ``keep_partial`` (TdError's ``partial`` names it; its text says
        which). ``progress``, failures and interruptions as for upload: a
        download whose bytes do not match their CRC fails with
        ``"TCP_BAD_CRC"``."""
        target = _transfer.local_path(local)
        return _transfer.download(self, remote, target, progress, keep_partial)

    def query_file(self, path: str, query: int) -> int:
        """Asks the host about its file ``path`` on a connection of its own;
        ``query`` is the packet type: FILE_EXISTS (2: 1 a file, 2 a
        directory, 0 none), FILE_SIZE (3: its size, 0xFFFFFFFF when there is
        no file) or FILE_CRC (4: the CRC-32 of its bytes, 0 when there is no
        file). TdError with the transport status of the failed step
        (``status`` True) when the host gives no answer."""
        self._check_open()
        export = _transfer.QUERY_EXPORTS.get(query)
        if export is None:
            raise ValueError(
                f"a file query is one of {sorted(_transfer.QUERY_EXPORTS)}, got {query!r}"
            )
        result, (answer, status) = self._invoke_export(export, path)
        ordinal = self._route(export)[0]
        if result < 0:
            raise TdError(
                export, status if status else result, bool(status), ordinal=ordinal, host=self.host
            )
        return answer

    def __enter__(self) -> "_Session":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def close(self) -> None:
        raise NotImplementedError


class Remote(_Session):
    """The library's remote mode with the controller host at ``host`` (dotted
    IPv4): every export called through ``call`` travels to that host.

    The remote mode is one per process: Remote sessions nest (each one
    counts), the last one closed disconnects."""

    def __init__(
        self, host: str, timeout_ms: int = DEFAULT_TIMEOUT_MS, library: Optional[Library] = None
    ):
        super().__init__(host, timeout_ms, library)
        # The binding's retrying function limits the calls on globalLink.
        self.library.call("SetRetryingCallback", self.library.limits.function)
        started = time.monotonic()
        result, _ = self.library.invoke("InitRemote", host, timeout_ms)
        if result < 0:
            # A failed initialisation may leave the command connection (and
            # the alarm listener's connection) open: closed here, so that
            # nothing stays open behind a session that never opened.
            self.library.invoke("UninitRemote")
            raise self._failed_open("InitRemote", result, started)
        self.open = True

    def _route(self, key: Key) -> Tuple[int, Tuple[Any, ...]]:
        return find_export(key).ordinal, ()

    def _connected(self) -> bool:
        return bool(self.library.call("IsRemoteConnected"))

    def close(self) -> None:
        """Leaves the remote mode (UninitRemote)."""
        if self.open:
            self.open = False
            self.library.call("UninitRemote")

    def __enter__(self) -> "Remote":
        return self


class Link(_Session):
    """A connection handle to the controller host at ``host``, independent of
    the remote mode and of other links: ``call(10, 3219)`` calls the handle
    twin of ordinal 10 (1010) on this connection."""

    def __init__(
        self, host: str, timeout_ms: int = DEFAULT_TIMEOUT_MS, library: Optional[Library] = None
    ):
        super().__init__(host, timeout_ms, library)
        started = time.monotonic()
        result, (handle,) = self.library.invoke("OpenLink", host, timeout_ms)
        if result < 0 or not handle:
            raise self._failed_open(
                "OpenLink", result if result < 0 else RESULTS["E_FAIL"], started
            )
        self.handle: int = handle
        self.open = True
        # The binding's retrying function limits the calls on this handle.
        self.library.call(1411, self.handle, self.library.limits.function)

    def twin(self, key: Key) -> int:
        """The ordinal of the handle twin of export ``key`` (given by its own
        ordinal or name, or as the twin itself)."""
        export = find_export(key)
        if export.twin_of:
            return export.ordinal
        twin = TWINS.get(export.ordinal)
        if twin is None:
            raise LookupError(f"{export.name} has no handle twin")
        return twin.ordinal

    def _route(self, key: Key) -> Tuple[int, Tuple[Any, ...]]:
        return self.twin(key), (self.handle,)

    @property
    def connected(self) -> bool:
        """Whether the handle's connection is up (IsLinkConnected): after a
        call that the library stopped it is not, until reconnect()."""
        return bool(self.library.call("IsLinkConnected", self.handle))

    def _connected(self) -> bool:
        return self.connected

    def reconnect(self, host: Optional[str] = None) -> None:
        """Connects the handle again, to ``host`` or the same host."""
        self.library.call("ReconnectLink", self.handle, host or self.host)
        self.host = host or self.host

    def close(self) -> None:
        """Closes the handle (CloseLink)."""
        if self.open:
            self.open = False
            self.library.call("CloseLink", self.handle)

    def __enter__(self) -> "Link":
        return self


def probe(host: str, timeout_ms: int = 1000, library: Optional[Library] = None) -> Probe:
    """Whether a controller host answers at ``host``; see Library.probe."""
    return (library or _library.library()).probe(host, timeout_ms)
