"""Loading the library and calling its exports by ordinal or code name."""

import ctypes
import ctypes.util
import os
import threading
from dataclasses import dataclass
from typing import Any, Dict, List, Optional, Tuple, Union

from . import _rows
from ._limit import Limits
from ._names import result_name, status_name
from ._plan import FUNCTYPE, Plan

# The variables a user sets to choose the libraries (documented in README.md).
LIBRARY_VARIABLE = "TDAPI_LIBRARY"
EXTENSION_VARIABLE = "TDAPI_EXTENSION"

# What the system's loader is asked for when neither an argument nor the
# variable names the library: the installed one.
if os.name == "nt":
    INSTALLED_NAMES = ("TDAPI.dll",)
else:
    INSTALLED_NAMES = ("libtdapi.so.1", "libtdapi.so")

Key = Union[int, str]


class TdError(Exception):
    """A failed call: ``result`` is the signed 32-bit result code, ``name``
    its name (``"E_FAIL"``), ``function`` the export's name (a handle twin
    by the name of the function it doubles: ``"UploadFile"`` for ordinal
    1421, which ``ordinal`` then holds), ``host`` the session's host where
    the call had one, and ``reason`` what the binding found out about the
    failure ("" when nothing): ``"host 127.0.0.9:5566 refused the
    connection"``, ``"no reply from 127.0.0.1:5566 within 3000 ms
    (TCP_RECV_TIMEOUT)"``. The text says all of it: ``UploadFile on the link
    to 127.0.0.1 failed: E_FAIL (0x80004005)``. A failed download names in
    ``partial`` the file that keeps what arrived (None: nothing was kept).

    A failure that the library reports as a transport status instead (the
    end of a file transfer, a file query) carries that status in ``result``
    and its name (``"TCP_BAD_CRC"``) in ``name``; ``status`` is then True."""

    def __init__(
        self,
        function: str,
        result: int,
        status: bool = False,
        *,
        ordinal: int = 0,
        host: str = "",
        reason: str = "",
        partial: Optional[str] = None,
    ):
        self.function = function
        self.result = result
        self.status = status
        self.ordinal = ordinal
        self.host = host
        self.reason = reason
        self.partial = partial
        self.name = status_name(result) if status else result_name(result)
        shown = f"0x{result:04X}" if status else f"0x{result & 0xFFFFFFFF:08X}"
        export = EXPORTS.get(ordinal)
        if export is not None and export.twin_of:
            where = " on the link" + (f" to {host}" if host else "")
        else:
            where = f" on {host}" if host else ""
        text = f"{function}{where} failed: {self.name} ({shown})"
        super().__init__(text + (f": {reason}" if reason else ""))

    def told(self, **changes: Any) -> "TdError":
        """The same failure with some of ``host``, ``reason`` and ``partial``
        changed."""
        told = {"host": self.host, "reason": self.reason, "partial": self.partial}
        told.update(changes)
        return TdError(self.function, self.result, self.status, ordinal=self.ordinal, **told)

    def seen_from(self, host: str, reason: str = "") -> "TdError":
        """The same failure, told with the session's host and, unless it has
        one already, the reason the session found."""
        return self.told(host=host, reason=self.reason or reason)


@dataclass(frozen=True)
class Export:
    """One export: ordinal, code name, items of the table's notation, result
    kind ("result" or "count"), section, and for a handle twin the ordinal of
    its row (else 0)."""

    ordinal: int
    name: str
    items: Tuple[Tuple[str, int], ...]
    result: str
    section: str
    twin_of: int

    @property
    def signature(self) -> str:
        return ", ".join(f"{i}<{s}>" if s else i for i, s in self.items) or "none"


EXPORTS: Dict[int, Export] = {e[0]: Export(*e) for e in _rows.EXPORTS}
# A name shared by aliases finds the lowest ordinal.
BY_NAME: Dict[str, Export] = {}
for _export in sorted(EXPORTS.values(), key=lambda e: e.ordinal):
    BY_NAME.setdefault(_export.name.lower(), _export)


# The handle twin of each ordinal that has one.
TWINS: Dict[int, Export] = {e.twin_of: e for e in EXPORTS.values() if e.twin_of}


def title(export: Export) -> str:
    """The name a caller knows the export by: a handle twin's is that of the
    function it doubles ("UploadFile" for ordinal 1421, "Api10" for 1010)."""
    return EXPORTS[export.twin_of].name if export.twin_of else export.name


def find_export(key: Key) -> Export:
    """The export with ordinal ``key`` or code name ``key`` (any case)."""
    found = EXPORTS.get(key) if isinstance(key, int) else BY_NAME.get(str(key).lower())
    if found is None:
        raise LookupError(f"no export {key!r}")
    return found


@dataclass(frozen=True)
class Probe:
    """A probe's answer: ``result`` (0 when a host answered), the host's
    ``param`` and the transport ``status`` with its name."""

    result: int
    param: int
    status: int

    @property
    def answered(self) -> bool:
        return self.result == 0

    @property
    def status_name(self) -> str:
        return status_name(self.status)


def _candidates(path: Optional[str]) -> List[str]:
    chosen = path or os.environ.get(LIBRARY_VARIABLE)
    if chosen:
        return [chosen]
    found = ctypes.util.find_library("tdapi")
    return list(INSTALLED_NAMES) + ([found] if found else [])


def _open_library(path: Optional[str]) -> Tuple[Any, str]:
    loader = ctypes.WinDLL if os.name == "nt" else ctypes.CDLL  # type: ignore[attr-defined]
    errors = []
    for candidate in _candidates(path):
        try:
            return loader(candidate), candidate
        except OSError as error:
            errors.append(f"{candidate}: {error}")
    raise OSError(
        "TDAPI library not found (pass its path or set "
        f"{LIBRARY_VARIABLE}): " + "; ".join(errors)
    )


class Library:
    """The loaded library: every export bound with argtypes/restype from the
    export table, callable by ordinal or code name.

    ``path`` names the library file; without it ``$TDAPI_LIBRARY``, else the
    installed one (``libtdapi.so.1`` / ``TDAPI.dll`` on the loader's search
    path). ``extension`` (or ``$TDAPI_EXTENSION``) names a user-extension
    library to load first: remote initialisation needs one, and the library
    finds an extension already loaded by its name.
    """

    def __init__(self, path: Optional[str] = None, extension: Optional[str] = None):
        extension = extension or os.environ.get(EXTENSION_VARIABLE) or None
        self.extension_path = extension
        try:
            self.extension = ctypes.CDLL(extension) if extension else None
        except OSError as error:
            raise OSError(
                f"the user-extension library {extension} (named by the argument or "
                f"${EXTENSION_VARIABLE}) cannot be loaded: {error}"
            ) from None
        self._dll, self.path = _open_library(path)
        # The sessions' retrying function and their calls' time limits.
        self.limits = Limits()
        self._functions: Dict[int, Any] = {}
        self._retained: Dict[int, List[Any]] = {}
        # Completion functions by transfer handle (see invoke).
        self._transfer_functions: Dict[int, List[Any]] = {}
        self._lock = threading.Lock()
        if os.name != "nt":
            self._by_ordinal = self._dll.TdApiByOrdinal
            self._by_ordinal.argtypes = [ctypes.c_int]
            self._by_ordinal.restype = ctypes.c_void_p

    def function(self, key: Key) -> Any:
        """The export as a ctypes function with its argtypes and restype."""
        export = find_export(key)
        with self._lock:
            bound = self._functions.get(export.ordinal)
            if bound is None:
                plan = Plan(export.name, export.items)
                prototype = FUNCTYPE(ctypes.c_int32, *plan.argtypes)
                if os.name == "nt":
                    bound = prototype((export.ordinal, self._dll))
                else:
                    address = self._by_ordinal(export.ordinal)
                    if not address:
                        raise LookupError(f"{self.path} has no ordinal {export.ordinal}")
                    bound = prototype(address)
                bound.plan = plan
                self._functions[export.ordinal] = bound
        return bound

    def invoke(
        self, key: Key, *inputs: Any, capacity: Optional[int] = None
    ) -> Tuple[int, List[Any]]:
        """Calls the export with the Python inputs; (result, outputs) whatever
        the result."""
        export = find_export(key)
        bound = self.function(export.ordinal)
        prepared = bound.plan.build(inputs, capacity)
        result = bound(*prepared.args)
        outputs = bound.plan.results(prepared)
        kinds = [item for item, _ in export.items]
        if "fn<completion>" in kinds:
            # A completion function belongs to its transfer: kept until that
            # transfer is destroyed, however many transfers run at once.
            transfer = outputs[0] if "&transfer" in kinds else inputs[kinds.index("transfer")]
            if transfer:
                self._transfer_functions.setdefault(int(transfer), []).extend(prepared.functions)
        elif prepared.functions:
            # The library keeps a registered function: so do we, until the
            # next registration through the same export replaces it.
            self._retained[export.ordinal] = prepared.functions
        if (EXPORTS[export.twin_of] if export.twin_of else export).name == "DestroyTransfer":
            transfer = inputs[kinds.index("transfer")]
            if transfer:
                self._transfer_functions.pop(int(transfer), None)
        return result, outputs

    def call(self, key: Key, *inputs: Any, capacity: Optional[int] = None) -> Any:
        """Calls the export; raises TdError for a failure result (negative).
        Returns the one output, or a tuple of the outputs in argument order;
        an export without outputs returns its result (0, or a positive
        answer such as the sub-object index of ordinal 73), and one whose
        result is a count returns the count.

        ``capacity``: the size of each output buffer, in characters for
        texts and records for record lists (defaults 1024 and 256)."""
        export = find_export(key)
        result, outputs = self.invoke(export.ordinal, *inputs, capacity=capacity)
        if export.result == "count":
            return result
        if result < 0:
            raise TdError(title(export), result, ordinal=export.ordinal)
        if not outputs:
            return result
        return outputs[0] if len(outputs) == 1 else tuple(outputs)

    def probe(self, host: str, timeout_ms: int = 1000) -> Probe:
        """Asks whether a controller host answers at ``host`` (dotted IPv4)."""
        result, (param, status) = self.invoke("ProbeHost", host, timeout_ms)
        return Probe(result, param, status)


_default: Optional[Library] = None
_default_lock = threading.Lock()


def library() -> Library:
    """The process's library, loaded on first use as Library() loads it."""
    global _default
    with _default_lock:
        if _default is None:
            _default = Library()
        return _default


def use_library(path: Optional[str] = None, extension: Optional[str] = None) -> Library:
    """Loads the process's library from ``path`` (see Library) and returns it."""
    global _default
    with _default_lock:
        _default = Library(path, extension)
        return _default
