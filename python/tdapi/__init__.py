"""Python binding of TDAPI, the controller's client library.

Pure Python over ctypes: the library (``libtdapi.so`` / ``TDAPI.dll``) is
loaded from the path given to ``use_library()``, else ``$TDAPI_LIBRARY``,
else the installed one. Every export is bound from the export table, callable
by ordinal or code name::

    import tdapi

    print(tdapi.probe("192.0.2.10"))
    with tdapi.Remote("192.0.2.10") as remote:        # the library's remote mode
        value = remote.call(10, 3219)                 # ordinal 10: i32 in, &i32 out
        with remote.alarms() as alarms:
            alarm = alarms.get(timeout=5)
    with tdapi.Link("192.0.2.10") as link:            # a connection handle
        link.call("Api9", 3219, 7)                    # the handle twin 1009

Failures raise TdError with ``result`` and ``name`` ("E_FAIL"), the
function's name (a handle twin by the function it doubles), the session's
host, and the reason where the binding can find it out::

    InitRemote on 127.0.0.9 failed: E_FAIL (0x80004005): host 127.0.0.9:5566 refused the connection
    Api10 on the link to 127.0.0.1 failed: E_FAIL (0x80004005): no reply from 127.0.0.1:5566
    within 3000 ms (TCP_RECV_TIMEOUT); the connection is closed

Each call on a session takes at most the session's timeout_ms (the library
itself would retry a silent host without end); a session that could not be
opened leaves nothing open. Outputs come back as int, str, bytes (a record)
and lists of bytes (record lists).

Both sessions move files and ask about the host's files (a Link through
the handle twins)::

    with tdapi.Link("192.0.2.10") as link:
        link.upload("part.nc", r"\\DiskC\\NcFiles\\part.nc",
                    progress=lambda done, total: print(done, "of", total))
        link.download(r"\\DiskC\\NcFiles\\part.nc", "copy.nc")
        crc = link.query_file(r"\\DiskC\\NcFiles\\part.nc", tdapi.FILE_CRC)

upload and download return when the transfer has ended (with the file's size)
and raise TdError for a failed one, its ``result`` the transport status
(``name`` "TCP_BAD_CRC"). A download replaces its local file only once the
whole file has arrived intact (keep_partial=True keeps what a failed one
brought as LOCAL.part). The transfer exports themselves (ordinals 421-426,
430, 433-442) are bound like every other: a transfer handle comes back as an
int, a completion function is a ctypes function of the (transfer, result) type.
"""

from ._library import (
    EXPORTS,
    EXTENSION_VARIABLE,
    LIBRARY_VARIABLE,
    Export,
    Library,
    Probe,
    TdError,
    find_export,
    library,
    result_name,
    status_name,
    use_library,
)
from ._session import Alarm, Alarms, Link, Remote, probe
from ._transfer import FILE_CRC, FILE_EXISTS, FILE_SIZE
from ._xml import XmlReader, XmlWriter

__version__ = "1.0.0"

__all__ = [
    "Alarm",
    "Alarms",
    "EXPORTS",
    "EXTENSION_VARIABLE",
    "Export",
    "FILE_CRC",
    "FILE_EXISTS",
    "FILE_SIZE",
    "LIBRARY_VARIABLE",
    "Library",
    "Link",
    "Probe",
    "Remote",
    "TdError",
    "find_export",
    "library",
    "probe",
    "result_name",
    "status_name",
    "use_library",
    "XmlReader",
    "XmlWriter",
]
