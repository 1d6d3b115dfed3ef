"""Why a session could not be opened, found out by the binding itself.

InitRemote and OpenLink answer E_FAIL for every failure and keep the
transport status to themselves. A probe of the host tells a host that
refused or did not answer from one that answers; for InitRemote, whose last
step loads the user-extension library, the binding then looks where the
library looks for that library.
"""

import ctypes
import ctypes.util
import os
from typing import TYPE_CHECKING, List, Optional, Tuple

from ._limit import HOST_PORT
from ._names import STATUSES, status_name

if TYPE_CHECKING:
    from ._library import Library

# What the library loads by name, and the factory every extension exports.
if os.name == "nt":
    EXTENSION_FILE = "TDUSER.DLL"
    FACTORY = 1  # the ordinal
else:
    EXTENSION_FILE = "libtduser.so"
    FACTORY = "TdOrdinal1"
# The folder below the registered "System" directory where the library
# looks last.
SYSTEM_BIN = "Bin"
# Room for a registered directory, as the library gives it.
DIR_CHARS = 256


def host_reason(host: str, status: int, timeout_ms: int) -> str:
    """A failed probe of ``host`` in words."""
    where = f"host {host}:{HOST_PORT}"
    if status == STATUSES["TCP_REFUSED"]:
        return f"{where} refused the connection"
    if status in (STATUSES["TCP_WAIT_TIMEOUT"], STATUSES["TCP_RECV_TIMEOUT"]):
        within = f" within {timeout_ms} ms" if timeout_ms > 0 else ""
        return f"no reply from {where}{within}"
    if status == STATUSES["TCP_BAD_ADDRESS"]:
        return f"{host} is not a dotted IPv4 address"
    return f"{where} cannot be reached ({status_name(status)})"


def _registered_system_dir(lib: "Library") -> Optional[str]:
    """The registered "System" directory (ordinal 87 needs no initialisation
    for it), or None."""
    try:
        found = lib.call("GetRegisteredDir", "System", capacity=DIR_CHARS)
    except Exception:
        return None
    return found or None


def search_places(lib: "Library") -> List[Tuple[str, Optional[str]]]:
    """Where the library looks for the extension, in its order: (what the
    place is called, its folder, or None for the loader's own lists)."""
    places: List[Tuple[str, Optional[str]]] = []
    if os.name == "nt":
        import sys

        places.append((os.path.dirname(sys.executable), os.path.dirname(sys.executable)))
        places.append(("the system folders", None))
        places.append((os.getcwd(), os.getcwd()))
        for entry in os.environ.get("PATH", "").split(os.pathsep):
            if entry:
                places.append((entry, entry))
    else:
        # dlopen from inside the library: LD_LIBRARY_PATH, then the library's
        # own folder (its RUNPATH), then the system's places.
        for entry in os.environ.get("LD_LIBRARY_PATH", "").split(os.pathsep):
            if entry:
                places.append((entry, entry))
        beside = os.path.dirname(os.path.abspath(lib.path)) if os.sep in lib.path else None
        if beside:
            places.append((beside, beside))
        places.append(("the ld.so cache", None))
        places.extend([("/lib", "/lib"), ("/usr/lib", "/usr/lib")])
    system = _registered_system_dir(lib)
    if system:
        folder = os.path.join(system.replace("\\", os.sep), SYSTEM_BIN)
        places.append((folder, folder))
    return places


def _has_factory(path: str) -> bool:
    try:
        loaded = ctypes.WinDLL(path) if os.name == "nt" else ctypes.CDLL(path)  # type: ignore
    except OSError:
        return False
    try:
        return (loaded[FACTORY] if os.name == "nt" else getattr(loaded, FACTORY)) is not None
    except (AttributeError, OSError):
        return False


def extension_reason(lib: "Library") -> str:
    """Why the library's loading of the extension may have failed."""
    if lib.extension_path:
        if not _has_factory(lib.extension_path):
            return f"the user-extension library {lib.extension_path} has no factory ({FACTORY})"
        found: Optional[str] = lib.extension_path
    else:
        places = search_places(lib)
        found = None
        for _, folder in places:
            candidate = os.path.join(folder, EXTENSION_FILE) if folder else None
            if candidate and os.path.isfile(candidate):
                found = candidate
                break
        if found is None and os.name != "nt" and ctypes.util.find_library("tduser"):
            found = "libtduser.so (the ld.so cache)"
        if found is None:
            looked = ", ".join(name for name, _ in places)
            return f"no user-extension library found (looked for {EXTENSION_FILE} in {looked})"
        if os.path.isfile(found) and not _has_factory(found):
            return f"the user-extension library {found} has no factory ({FACTORY})"
    return (
        f"the host answers, and the user-extension library {found} has its factory, but the "
        f"library did not load it (it loads {EXTENSION_FILE} by name)"
    )


def open_reason(lib: "Library", host: str, timeout_ms: int, needs_extension: bool) -> str:
    """Why InitRemote (``needs_extension``) or OpenLink to ``host`` failed,
    "" when the binding cannot tell."""
    probe = lib.probe(host, timeout_ms)
    if not probe.answered:
        return host_reason(host, probe.status, timeout_ms)
    return extension_reason(lib) if needs_extension else ""
