"""Uploads and downloads from start to end on the caller's thread.

A transfer runs on the library's worker thread; the caller waits for its end
here, asking for its progress a few times a second, and the transfer is
destroyed whatever happens while waiting. There is no cancel: once started,
a transfer runs to its end (the library ends it by itself when the host or
the connection stops answering).
"""

import os
import threading
from typing import TYPE_CHECKING, Callable, List, Optional, Union

from ._library import Key, TdError, find_export

if TYPE_CHECKING:
    from ._session import _Session

# How often a waiting upload or download asks for its progress: often enough
# for a progress bar, seldom enough to cost the library nothing.
PROGRESS_INTERVAL_S = 0.2

# The file queries by their packet type: the export that asks and what the
# host answers.
FILE_EXISTS = 2  # 1 a file, 2 a directory, 0 none
FILE_SIZE = 3  # the file's size (low 32 bits), 0xFFFFFFFF when there is no file
FILE_CRC = 4  # the CRC-32 of the file's bytes, 0 when there is no file
QUERY_EXPORTS = {
    FILE_EXISTS: "QueryHostFileType2",
    FILE_SIZE: "QueryHostFileType3",
    FILE_CRC: "QueryHostFileType4",
}

Progress = Callable[[int, int], None]
LocalPath = Union[str, "os.PathLike[str]"]


def local_path(path: LocalPath) -> str:
    """A local path as the library takes it (str)."""
    text = os.fspath(path)
    if not isinstance(text, str):
        raise TypeError("a local path is a str or an os.PathLike of str")
    return text


def run(
    session: "_Session", start: Key, local: str, remote: str, progress: Optional[Progress]
) -> int:
    """Starts a transfer with export ``start`` (UploadFile or DownloadFile)
    on ``session``, waits for its end and destroys it; the file's size
    in bytes, or TdError with the transport status of a failed transfer."""
    ended = threading.Event()
    outcome: List[int] = []

    def on_end(_transfer: Optional[int], result: int) -> None:
        # On the library's worker thread, or inside WaitTransfer: only note it.
        outcome.append(result)
        ended.set()

    # The call wraps on_end and keeps the wrapper with its transfer until
    # DestroyTransfer has returned: the library calls it until then, never after.
    name = find_export(start).name
    transfer = session.call(start, local, remote, on_end)
    try:
        shown = None

        def report() -> int:
            nonlocal shown
            done = session._call_export("GetTransferDone", transfer)
            total = session._call_export("GetTransferTotal", transfer)
            if progress is not None and (done, total) != shown:
                shown = (done, total)
                progress(done, total)
            return total

        if progress is not None:
            report()
        while not ended.wait(PROGRESS_INTERVAL_S):
            if progress is not None:
                report()
        session._call_export("WaitTransfer", transfer)
        total = report()
    finally:
        # Awaits a transfer still running (after an exception or Ctrl-C while
        # waiting) with its completion call, then frees it.
        session._call_export("DestroyTransfer", transfer)
    # The completion call has run by now: WaitTransfer returned after it.
    if outcome[0] != 0:
        raise TdError(name, outcome[0], status=True)
    return total
