"""The names of result codes and transport statuses, from the public headers."""

from . import _rows

RESULT_NAMES = {value: name for name, value in _rows.RESULTS.items()}
STATUS_NAMES = {value: name for name, value in _rows.STATUSES.items()}
RESULTS = _rows.RESULTS
STATUSES = _rows.STATUSES


def result_name(result: int) -> str:
    """The name of a result code ("E_FAIL"), or its value in hex."""
    return RESULT_NAMES.get(result, f"0x{result & 0xFFFFFFFF:08X}")


def status_name(status: int) -> str:
    """The name of a transport status ("TCP_REFUSED"), or its value in hex."""
    return STATUS_NAMES.get(status, f"0x{status:04X}")
