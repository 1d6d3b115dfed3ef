"""Sessions as applications hold them: failures, alarms, links, probes."""

import ctypes.util
import os
import shutil
import subprocess
import sys
import threading
import time

import pytest

import tdapi

from conftest import HOSTS, NO_HOST


def test_a_failure_carries_its_result_and_name(lib, remote):
    with pytest.raises(tdapi.TdError) as caught:
        remote.call("GetRegisteredDir", "NoSuchDirectory")
    assert caught.value.name == "E_FAIL"
    assert caught.value.result == -2147467259
    assert caught.value.function == "GetRegisteredDir"
    assert str(caught.value) == f"GetRegisteredDir on {HOSTS[0]} failed: E_FAIL (0x80004005)"


# The host answers E_FAIL to command 4 (ordinal 10 and its twin 1010).
E_FAIL_REPLY = "fault 4 reply 05400080 once"


def test_a_twin_is_named_by_the_function_it_doubles(lib, control):
    with tdapi.Link(HOSTS[1], library=lib) as link:
        control.ok(f"@{HOSTS[1]} {E_FAIL_REPLY}")
        with pytest.raises(tdapi.TdError) as caught:
            link.call(10, 3219)
    error = caught.value
    assert (error.function, error.ordinal, error.host) == ("Api10", 1010, HOSTS[1])
    assert str(error) == f"Api10 on the link to {HOSTS[1]} failed: E_FAIL (0x80004005)"
    with pytest.raises(tdapi.TdError) as caught:
        lib.call(1010, link.handle, 3219)  # closed: the library refuses the handle
    assert str(caught.value) == "Api10 on the link failed: E_FAIL (0x80004005)"


@pytest.mark.parametrize("kind", [tdapi.Remote, tdapi.Link])
def test_a_silent_host_fails_the_call_within_the_sessions_time(lib, control, kind):
    with kind(HOSTS[0], timeout_ms=500, library=lib) as session:
        control.ok(f"@{HOSTS[0]} fault 4 silence once")
        started = time.monotonic()
        with pytest.raises(tdapi.TdError) as caught:
            session.call(10, 3219)
        assert time.monotonic() - started < 5
        assert caught.value.reason == (
            f"no reply from {HOSTS[0]}:5566 within 500 ms (TCP_RECV_TIMEOUT); "
            "the connection is closed"
        )
        if kind is tdapi.Link:
            assert not session.connected
            session.reconnect()
            assert isinstance(session.call(10, 3219), int)


def test_a_wrong_reply_fails_the_call(remote, control):
    control.ok(f"@{HOSTS[0]} fault 4 wrong-code once")
    with pytest.raises(tdapi.TdError) as caught:
        remote.call(10, 3219)
    assert caught.value.result < 0


def test_no_host_fails_remote_and_link_with_the_reason(lib):
    for session, function in ((tdapi.Remote, "InitRemote"), (tdapi.Link, "OpenLink")):
        with pytest.raises(tdapi.TdError) as caught:
            session(NO_HOST, timeout_ms=500, library=lib)
        assert caught.value.name == "E_FAIL"
        assert str(caught.value) == (
            f"{function} on {NO_HOST} failed: E_FAIL (0x80004005): "
            f"host {NO_HOST}:5566 refused the connection"
        )
    with tdapi.Remote(HOSTS[0], library=lib) as remote:
        assert isinstance(remote.call(10, 3219), int), "the failures left the library usable"


def test_a_closed_session_refuses_calls(lib):
    with tdapi.Link(HOSTS[0], library=lib) as link:
        pass
    with pytest.raises(RuntimeError):
        link.call(10, 3219)


def test_probe(lib):
    answer = tdapi.probe(HOSTS[0], library=lib)
    assert answer.answered and answer.status_name == "TCP_OK"
    missing = tdapi.probe(NO_HOST, 500, library=lib)
    assert not missing.answered and missing.status_name != "TCP_OK"


def test_alarms_as_an_iterator(remote, control):
    with remote.alarms() as alarms:
        assert alarms.index > 0
        control.ok(f"@{HOSTS[0]} alarm 1 5 6")
        control.ok(f"@{HOSTS[0]} alarm 1 7 8")
        got = [alarms.get(timeout=10), alarms.get(timeout=10)]
    assert [(a.wparam, a.lparam) for a in got] == [(5, 6), (7, 8)]
    assert alarms.index == 0


def test_alarms_to_a_callback_on_a_link(lib, control):
    arrived = threading.Event()
    got = []

    def on_alarm(alarm):
        got.append(alarm)
        arrived.set()

    with tdapi.Link(HOSTS[1], library=lib) as link, link.alarms(on_alarm):
        link.call(10, 1)  # the host connects back to the client of its latest command
        control.ok(f"@{HOSTS[1]} alarm 1 -1 2147483647")
        assert arrived.wait(10)
    assert (got[0].wparam, got[0].lparam) == (-1, 2147483647)


def test_two_links_at_once(lib, control):
    with tdapi.Link(HOSTS[1], library=lib) as one, tdapi.Link(HOSTS[2], library=lib) as two:
        assert one.handle != two.handle and one.connected and two.connected
        one.call(9, 3219, 111)
        two.call("Api9", 3219, 222)
        assert (one.call(10, 3219), two.call("Api1010", 3219)) == (111, 222)
        for host in HOSTS[1:3]:
            assert int(control.ok(f"@{host} stats").split("open=")[1].split()[0]) == 1
    assert not one.open and not two.open


def test_a_link_and_the_remote_mode_side_by_side(lib, remote):
    with tdapi.Link(HOSTS[3], library=lib) as link:
        remote.call(9, 1, 10)
        link.call(9, 1, 20)
        assert (remote.call(10, 1), link.call(10, 1)) == (10, 20)
    with pytest.raises(LookupError):
        link.twin("GetRegisteredDir")  # no handle twin


@pytest.mark.parametrize("host,code", [(HOSTS[0], 0), (NO_HOST, 1)])
def test_probe_on_the_command_line(host, code):
    run = subprocess.run(
        [sys.executable, "-m", "tdapi", "probe", host, "--timeout", "500"],
        capture_output=True,
        text=True,
        timeout=60,
        env=os.environ,
    )
    assert run.returncode == code, run.stdout + run.stderr
    assert host in run.stdout


def python_in(env_changes, code):
    env = {k: v for k, v in os.environ.items() if k != "TDAPI_LIBRARY"}
    env.update(env_changes)
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, timeout=60, env=env
    )


def test_the_installed_library_is_found_without_a_name():
    lib_dir = os.path.dirname(os.environ["TDAPI_LIBRARY"])
    run = python_in({"LD_LIBRARY_PATH": lib_dir}, "import tdapi; print(tdapi.Library().path)")
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "libtdapi.so.1"


# In a process of its own, which stays until told: a failed Remote.
WITHOUT_EXTENSION = """
import sys, tdapi
try:
    tdapi.Remote(sys.argv[1], library=tdapi.Library(sys.argv[2]))
except tdapi.TdError as error:
    print(error, flush=True)
sys.stdin.readline()
"""


def open_connections(control, host):
    return int(control.ok(f"@{host} stats").split("open=")[1].split()[0])


def test_remote_mode_without_an_extension_says_so_and_leaves_nothing_open(control, tmp_path):
    # The library alone in a folder of its own: no user-extension library
    # beside it, and none named by a variable. The test machine installs
    # none for the system (the package tests install theirs in a namespace
    # of their own), so the library's search finds none.
    assert not ctypes.util.find_library("tduser") and not any(
        os.path.exists(os.path.join(d, "libtduser.so")) for d in ("/lib", "/usr/lib")
    ), "a user-extension library is installed for the whole machine: remove it to run this test"
    alone = tmp_path / "libtdapi.so.1"
    shutil.copy(os.environ["TDAPI_LIBRARY"], alone)
    env = {k: v for k, v in os.environ.items() if k not in ("TDAPI_LIBRARY", "TDAPI_EXTENSION")}
    env["LD_LIBRARY_PATH"] = ""
    child = subprocess.Popen(
        [sys.executable, "-c", WITHOUT_EXTENSION, HOSTS[3], str(alone)],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
        env=env,
    )
    try:
        said = child.stdout.readline()
        # While the process lives: the command connection that InitRemote
        # left open has been closed.
        deadline = time.monotonic() + 5
        while open_connections(control, HOSTS[3]) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert open_connections(control, HOSTS[3]) == 0
    finally:
        child.communicate("\n", timeout=60)
    assert said == (
        f"InitRemote on {HOSTS[3]} failed: E_FAIL (0x80004005): no user-extension library "
        f"found (looked for libtduser.so in {tmp_path}, the ld.so cache, /lib, /usr/lib)\n"
    )


def loaded_file(name):
    """The file of the system's library `name` ("z": libz.so.1) as this
    process loads it, or None."""
    found = ctypes.util.find_library(name)
    if not found:
        return None
    ctypes.CDLL(found)
    with open("/proc/self/maps", encoding="utf-8") as maps:
        for line in maps:
            path = line.split()[-1]
            if os.path.basename(path).startswith(found):  # libz.so.1.2.13
                return path
    return None


def test_the_reason_names_the_extension_the_loader_takes_first(tmp_path):
    # The loader takes LD_LIBRARY_PATH before the library's own folder: a
    # libtduser.so there that is no extension (zlib under that name) is the
    # one it loads, although the reference lies beside the library.
    zlib = loaded_file("z")
    assert zlib, "no zlib to stand as a library without a factory (scripts/install-deps has it)"
    beside, first = tmp_path / "lib", tmp_path / "first"
    beside.mkdir()
    first.mkdir()
    shutil.copy(os.environ["TDAPI_LIBRARY"], beside / "libtdapi.so.1")
    shutil.copy(os.environ["TDAPI_EXTENSION"], beside / "libtduser.so")
    shutil.copy(zlib, first / "libtduser.so")
    env = {k: v for k, v in os.environ.items() if k not in ("TDAPI_LIBRARY", "TDAPI_EXTENSION")}
    env["LD_LIBRARY_PATH"] = str(first)
    child = subprocess.run(
        [sys.executable, "-c", WITHOUT_EXTENSION, HOSTS[3], str(beside / "libtdapi.so.1")],
        input="\n",
        capture_output=True,
        text=True,
        timeout=60,
        env=env,
    )
    assert child.stdout == (
        f"InitRemote on {HOSTS[3]} failed: E_FAIL (0x80004005): the user-extension library "
        f"{first}/libtduser.so has no factory (TdOrdinal1)\n"
    ), child.stderr


def test_an_extension_that_cannot_be_loaded_is_named():
    run = python_in(
        {"TDAPI_EXTENSION": "/nonexistent/libtduser.so"}, "import tdapi; tdapi.Library()"
    )
    assert run.returncode != 0
    assert "the user-extension library /nonexistent/libtduser.so" in run.stderr
    assert "TDAPI_EXTENSION" in run.stderr


def test_a_missing_library_names_the_variable():
    run = python_in(
        {"TDAPI_LIBRARY": "/nonexistent/libtdapi.so.1"}, "import tdapi; tdapi.Library()"
    )
    assert run.returncode != 0 and "TDAPI_LIBRARY" in run.stderr
