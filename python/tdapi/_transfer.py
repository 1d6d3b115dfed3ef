"""Uploads and downloads from start to end on the caller's thread.

A transfer runs on the library's worker thread; the caller waits for its end
here, asking for its progress a few times a second, and the transfer is
destroyed whatever happens while waiting. There is no cancel: once started,
a transfer runs to its end (the library ends it by itself when the host or
the connection stops answering).
"""

import os
import secrets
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

# What a failed download keeps, with keep_partial: the target's name and this.
PARTIAL_SUFFIX = ".part"
# Tries at a free name for a download's temporary file (a random part each).
TEMPORARY_NAME_TRIES = 16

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
        raise TdError(
            name, outcome[0], status=True, ordinal=session._route(start)[0], host=session.host
        )
    return total


def _temporary_beside(target: str) -> str:
    """A name for a download's file in the target's folder (so that the
    rename at the end stays on one file system), hidden, and taken by no
    file yet."""
    folder, base = os.path.split(os.path.abspath(target))
    for _ in range(TEMPORARY_NAME_TRIES):
        candidate = os.path.join(folder, f".{base}.{secrets.token_hex(4)}.download")
        if not os.path.lexists(candidate):
            return candidate
    raise FileExistsError(f"no free name for a temporary file beside {target}")


def _settle_failed(temporary: str, target: str, keep_partial: bool) -> Optional[str]:
    """What becomes of a failed download's file: removed, or kept under the
    target's name + ".part"; the kept file's name, or None."""
    if not os.path.lexists(temporary):
        return None  # the transfer never started: nothing arrived
    if keep_partial:
        partial = target + PARTIAL_SUFFIX
        os.replace(temporary, partial)
        return partial
    os.remove(temporary)
    return None


def download(
    session: "_Session", remote: str, target: str, progress: Optional[Progress], keep_partial: bool
) -> int:
    """The host's file ``remote`` into a temporary file beside ``target``,
    renamed over ``target`` once the transfer ended with result 0; see
    _Session.download."""
    temporary = _temporary_beside(target)
    try:
        size = run(session, "DownloadFile", temporary, remote, progress)
    except TdError as error:
        partial = _settle_failed(temporary, target, keep_partial)
        kept = f"what arrived is kept in {partial}" if partial else "nothing of it was kept"
        reason = f"{error.reason}; {kept}" if error.reason else kept
        raise error.told(reason=reason, partial=partial) from None
    except BaseException:
        # Ctrl-C while waiting (the transfer has ended by now) or an error of
        # the progress function: the download did not finish for its caller.
        _settle_failed(temporary, target, keep_partial)
        raise
    os.replace(temporary, target)
    return size


def local_file_reason(local: str) -> str:
    """Why the local file of an upload cannot be sent, "" when it can."""
    if not os.path.lexists(local):
        return f"{local}: no such file"
    if os.path.isdir(local):
        return f"{local}: a directory, not a file"
    if not os.access(local, os.R_OK):
        return f"{local}: cannot be read"
    return ""


def upload(session: "_Session", local: str, remote: str, progress: Optional[Progress]) -> int:
    """The local file ``local`` to the host's file ``remote``; see
    _Session.upload."""
    try:
        return run(session, "UploadFile", local, remote, progress)
    except TdError as error:
        # The library refuses a local file it cannot open with E_FAIL before
        # any traffic, as it refuses a host that says no: tell them apart.
        reason = "" if error.status else local_file_reason(local)
        raise (error.told(reason=reason) if reason else error) from None
