"""Uploads, downloads and file queries of both sessions against the simulated
hosts' file service (each host keeps its files in a directory of its own,
which "file-dir" names)."""

import os
import subprocess
import sys
import threading
import zlib

import pytest

import tdapi

from conftest import HOSTS

REMOTE = "\\DiskC\\NcFiles\\part.nc"
SIZES = (0, 100, (1 << 20) - 7)


def content(size):
    return bytes((i * 131 + (i >> 9)) & 0xFF for i in range(size))


def host_file(control, host, remote=REMOTE):
    """The local path of a host's remote file."""
    root = control.ok(f"@{host} file-dir")[3:]
    return os.path.join(root, *remote.strip("\\").split("\\"))


def put_on_host(control, host, data, remote=REMOTE):
    path = host_file(control, host, remote)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


@pytest.fixture(autouse=True)
def clear_file_faults(control):
    for host in HOSTS:
        control.ok(f"@{host} file-clear")
        control.ok(f"@{host} file-log clear")
    yield


@pytest.fixture(params=["remote", "link"])
def session(request, lib):
    """A Remote session or a Link (handle twins), both with HOSTS[0]."""
    kind = tdapi.Remote if request.param == "remote" else tdapi.Link
    with kind(HOSTS[0], library=lib) as opened:
        yield opened


def move(session, direction, local):
    """An upload of `local` to REMOTE, or a download of REMOTE into it."""
    if direction == "upload":
        return session.upload(local, REMOTE)
    return session.download(REMOTE, local)


class Progress:
    """A progress function that notes its calls and their thread."""

    def __init__(self):
        self.calls = []
        self.threads = set()

    def __call__(self, done, total):
        self.calls.append((done, total))
        self.threads.add(threading.get_ident())


@pytest.mark.parametrize("size", SIZES)
def test_round_trip(session, control, tmp_path, size):
    data = content(size)
    source, back = tmp_path / "source.bin", tmp_path / "back.bin"
    source.write_bytes(data)
    up, down = Progress(), Progress()
    assert session.upload(source, REMOTE, progress=up) == size
    with open(host_file(control, HOSTS[0]), "rb") as f:
        assert f.read() == data
    assert session.download(REMOTE, str(back), progress=down) == size
    assert back.read_bytes() == data
    for seen in (up, down):
        assert seen.calls[-1] == (size, size)
        assert all(total == size and 0 <= done <= size for done, total in seen.calls)
        assert [done for done, _ in seen.calls] == sorted(done for done, _ in seen.calls)
        assert seen.threads == {threading.get_ident()}


def test_a_missing_local_file_fails_before_any_traffic(session, control, tmp_path):
    missing = tmp_path / "missing.bin"
    with pytest.raises(tdapi.TdError) as caught:
        session.upload(missing, REMOTE)
    assert caught.value.name == "E_FAIL" and not caught.value.status
    assert caught.value.reason == f"{missing}: no such file"
    assert str(caught.value).endswith(f"failed: E_FAIL (0x80004005): {missing}: no such file")
    assert control.ok(f"@{HOSTS[0]} file-log get") == "ok"


def files_beside(path):
    return sorted(os.listdir(os.path.dirname(path)))


@pytest.mark.parametrize("fault", ["corrupt", "cut"])
@pytest.mark.parametrize("keep_partial", [False, True])
def test_a_failed_download_leaves_the_target_untouched(
    session, control, tmp_path, fault, keep_partial
):
    data = content(64 * 1024)
    put_on_host(control, HOSTS[0], data)
    target = tmp_path / "part.nc"
    target.write_bytes(b"the program that was there")
    control.ok(f"@{HOSTS[0]} file-fault {fault} once")
    with pytest.raises(tdapi.TdError) as caught:
        session.download(REMOTE, target, keep_partial=keep_partial)
    error = caught.value
    assert error.status and error.function == "DownloadFile"
    assert target.read_bytes() == b"the program that was there"
    partial = str(target) + ".part"
    if keep_partial:
        assert error.partial == partial and str(error).endswith(
            f"what arrived is kept in {partial}"
        )
        assert files_beside(target) == ["part.nc", "part.nc.part"]
        kept = open(partial, "rb").read()
        assert 0 < len(kept) <= len(data) and kept != data
    else:
        assert error.partial is None and str(error).endswith("nothing of it was kept")
        assert files_beside(target) == ["part.nc"]
    # The next download that goes through replaces the target whole.
    assert session.download(REMOTE, target) == len(data)
    assert target.read_bytes() == data


@pytest.mark.parametrize("keep_partial", [False, True])
def test_an_interrupted_download_leaves_the_target_untouched(
    session, control, tmp_path, keep_partial
):
    data = content(64 * 1024)
    put_on_host(control, HOSTS[0], data)
    target = tmp_path / "part.nc"
    target.write_bytes(b"old")
    control.ok(f"@{HOSTS[0]} file-fault slow 65536 once")

    def interrupt(done, total):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        session.download(REMOTE, target, progress=interrupt, keep_partial=keep_partial)
    assert target.read_bytes() == b"old"
    assert files_beside(target) == (["part.nc", "part.nc.part"] if keep_partial else ["part.nc"])


def test_a_download_to_a_new_file_leaves_nothing_else(session, control, tmp_path):
    put_on_host(control, HOSTS[0], content(100))
    target = tmp_path / "new.nc"
    assert session.download(REMOTE, target) == 100
    assert files_beside(target) == ["new.nc"]
    control.ok(f"@{HOSTS[0]} file-fault refuse once")
    with pytest.raises(tdapi.TdError):
        session.download(REMOTE, tmp_path / "refused.nc")
    assert files_beside(target) == ["new.nc"], "a refused download creates no file"


@pytest.mark.parametrize("direction", ["upload", "download"])
def test_a_refused_set_up_fails_the_start(session, control, tmp_path, direction):
    local = tmp_path / "local.bin"
    local.write_bytes(b"refused")
    put_on_host(control, HOSTS[0], b"refused")
    control.ok(f"@{HOSTS[0]} file-fault refuse once")
    with pytest.raises(tdapi.TdError) as caught:
        move(session, direction, local)
    assert caught.value.name == "E_FAIL" and not caught.value.status
    assert "refused=255" in control.ok(f"@{HOSTS[0]} file-log get")


@pytest.mark.parametrize(
    "direction,fault,name",
    [
        ("download", "corrupt", "TCP_BAD_CRC"),
        ("upload", "corrupt", "TCP_BAD_CRC"),
        ("upload", "space 10", "TCP_FAULT"),
    ],
)
def test_a_failed_transfer_raises_its_status(session, control, tmp_path, direction, fault, name):
    data = content(4096)
    local = tmp_path / "local.bin"
    local.write_bytes(data)
    put_on_host(control, HOSTS[0], data)
    control.ok(f"@{HOSTS[0]} file-fault {fault} once")
    with pytest.raises(tdapi.TdError) as caught:
        move(session, direction, local)
    error = caught.value
    assert (error.name, error.status) == (name, True)
    assert tdapi.status_name(error.result) == name
    assert error.function == ("UploadFile" if direction == "upload" else "DownloadFile")
    assert name in str(error)


@pytest.mark.parametrize("interruption", [KeyboardInterrupt, RuntimeError])
def test_an_interrupted_wait_lets_the_transfer_end(session, control, tmp_path, interruption):
    # No cancel: the exception comes once the transfer has ended, and the
    # transfer is gone then (the host holds the whole file).
    data = content(64 * 1024)
    local = tmp_path / "local.bin"
    local.write_bytes(data)
    control.ok(f"@{HOSTS[0]} file-fault slow 65536 once")

    def interrupt(done, total):
        raise interruption("stop")

    with pytest.raises(interruption):
        session.upload(local, REMOTE, progress=interrupt)
    assert "open=0" in control.ok(f"@{HOSTS[0]} file-stats")
    with open(host_file(control, HOSTS[0]), "rb") as f:
        assert f.read() == data
    assert session.download(REMOTE, tmp_path / "back.bin") == len(data)


def test_file_queries(session, control):
    data = content(1000)
    put_on_host(control, HOSTS[0], data)
    missing = "\\DiskC\\NcFiles\\none.nc"
    cases = [
        (REMOTE, tdapi.FILE_EXISTS, 1),
        ("\\DiskC\\NcFiles", tdapi.FILE_EXISTS, 2),
        (missing, tdapi.FILE_EXISTS, 0),
        (REMOTE, tdapi.FILE_SIZE, len(data)),
        (missing, tdapi.FILE_SIZE, 0xFFFFFFFF),
        (REMOTE, tdapi.FILE_CRC, zlib.crc32(data)),
        (missing, tdapi.FILE_CRC, 0),
    ]
    assert [session.query_file(path, query) for path, query, _ in cases] == [a for _, _, a in cases]
    control.ok(f"@{HOSTS[0]} file-fault wrong-type once")
    with pytest.raises(tdapi.TdError) as caught:
        session.query_file(REMOTE, tdapi.FILE_SIZE)
    assert (caught.value.name, caught.value.status) == ("TCP_BAD_TYPE", True)
    with pytest.raises(ValueError):
        session.query_file(REMOTE, 5)


def test_a_link_moves_files_with_its_own_host(lib, control, tmp_path):
    data = content(3000)
    local = tmp_path / "local.bin"
    local.write_bytes(data)
    with tdapi.Link(HOSTS[2], library=lib) as link:
        assert link.upload(local, REMOTE) == len(data)
        assert link.query_file(REMOTE, tdapi.FILE_CRC) == zlib.crc32(data)
    with open(host_file(control, HOSTS[2]), "rb") as f:
        assert f.read() == data
    assert control.ok(f"@{HOSTS[0]} file-log get") == "ok"  # nothing went to the first host
    with pytest.raises(RuntimeError):
        link.upload(local, REMOTE)  # closed


def test_transfers_on_the_command_line(control, tmp_path):
    data = content(5000)
    local, back = tmp_path / "local.bin", tmp_path / "back.bin"
    local.write_bytes(data)
    for args, code in [
        (["upload", HOSTS[1], str(local), REMOTE], 0),
        (["download", HOSTS[1], REMOTE, str(back)], 0),
        (["upload", HOSTS[1], str(tmp_path / "missing.bin"), REMOTE], 1),
        (["download", HOSTS[1], "\\DiskC\\none.nc", str(back), "--keep-partial"], 1),
    ]:
        run = subprocess.run(
            [sys.executable, "-m", "tdapi", *args],
            capture_output=True,
            text=True,
            timeout=60,
            env=os.environ,
        )
        assert run.returncode == code, run.stdout + run.stderr
        assert (f"{len(data)} bytes" in run.stdout) if code == 0 else ("E_FAIL" in run.stderr)
    assert back.read_bytes() == data


def test_raw_calls_keep_each_transfers_completion_function(lib, tmp_path):
    """Two transfers started by raw calls, each with a completion function
    that nothing else references: both are called, once each."""
    import gc

    data = content(1 << 20)
    source = tmp_path / "source.bin"
    source.write_bytes(data)
    ended = []
    with tdapi.Remote(HOSTS[0], library=lib) as remote:
        transfers = [
            remote.call(
                "UploadFile",
                str(source),
                REMOTE + f".{i}",
                lambda transfer, result, i=i: ended.append((i, result)),
            )
            for i in range(2)
        ]
        gc.collect()
        for transfer in transfers:
            remote.call("WaitTransfer", transfer)
            remote.call("DestroyTransfer", transfer)
    assert sorted(ended) == [(0, 0), (1, 0)]
    assert not any(int(t) in lib._transfer_functions for t in transfers)


def test_destroyed_transfers_leave_no_completion_function_behind(session, lib, tmp_path):
    source = tmp_path / "source.bin"
    source.write_bytes(content(100))
    session.upload(source, REMOTE)
    session.download(REMOTE, tmp_path / "back.bin")
    assert not lib._transfer_functions
