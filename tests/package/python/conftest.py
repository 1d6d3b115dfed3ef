"""Fixtures of the binding's tests: the library named by $TDAPI_LIBRARY (with
the user-extension library of $TDAPI_EXTENSION) and the simulated hosts that
tests/connection/with-native-host serves on 127.0.0.1 to 127.0.0.4, driven
through their control address $TD_HOST_CONTROL."""

import os
import socket

import pytest

import tdapi

HOSTS = ("127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4")
# An address where nothing serves inside the test's network namespace.
NO_HOST = "127.0.0.9"


def required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"${variable} is not set: run these tests through tests/package/python-binding")
    return value


class HostControl:
    """Control lines to the simulator, one answer line each."""

    def __init__(self, address):
        host, port = address.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=10)
        self.reader = self.sock.makefile("r", encoding="utf-8")

    def run(self, line):
        self.sock.sendall((line + "\n").encode())
        return self.reader.readline().strip()

    def ok(self, line):
        answer = self.run(line)
        assert answer.startswith("ok"), f"{line} -> {answer}"
        return answer

    def last_request(self, host, code):
        """The payload of the latest request of command `code` to `host`."""
        return bytes.fromhex(self.ok(f"@{host} last {code}")[3:])


@pytest.fixture(scope="session")
def lib():
    required("TDAPI_EXTENSION")
    return tdapi.use_library(required("TDAPI_LIBRARY"))


@pytest.fixture(scope="session")
def control():
    return HostControl(required("TD_HOST_CONTROL"))


@pytest.fixture(autouse=True)
def fresh_hosts(control):
    for host in HOSTS:
        control.ok(f"@{host} reset")
        control.ok(f"@{host} alarm-close")
    yield


@pytest.fixture
def remote(lib):
    with tdapi.Remote(HOSTS[0], library=lib) as session:
        yield session
