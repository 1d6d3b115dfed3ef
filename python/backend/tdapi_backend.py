"""Build backend of the binding (PEP 517), with nothing but the standard
library: ``pip install --no-index ./python`` works with any Python 3.9 or
later, whether setuptools or wheel is installed or not.

The binding is pure Python, so its wheel is the package's files, the data
module tdapi/_rows.py, and the metadata below. _rows.py is generated from the
export table (src/api/exports.tbl) and the status list (src/api/status.tbl)
by tools/gen/python_rows.py whenever the package is built inside the source
tree; a copy of python/ without the tree must carry it already.
"""

import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(HERE)
PACKAGE = os.path.join(HERE, "tdapi")
ROWS = os.path.join(PACKAGE, "_rows.py")

NAME = "tdapi"
SUMMARY = "Python binding of TDAPI, the controller's client library (ctypes, standard library only)"
REQUIRES_PYTHON = ">=3.9"
SCRIPTS = {"tdapi-probe": "tdapi.__main__:probe_main"}
# A pure-Python wheel for every Python 3 on every platform.
TAG = "py3-none-any"
# Fixed times inside the wheel, so that the same sources give the same file
# (the zip format starts in 1980).
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _version():
    """The package's version, from its one place: tdapi/__init__.py."""
    with open(os.path.join(PACKAGE, "__init__.py"), encoding="utf-8") as f:
        found = re.search(r'^__version__ = "([^"]+)"', f.read(), re.M)
    if not found:
        raise RuntimeError("tdapi/__init__.py has no __version__")
    return found.group(1)


def _generate_rows(out):
    """Writes the data module to `out`: from the tree, or the copy's own."""
    generator = os.path.join(ROOT, "tools", "gen", "python_rows.py")
    if not os.path.exists(generator):
        if os.path.exists(ROWS):
            if os.path.abspath(out) != ROWS:
                with open(ROWS, "rb") as src, open(out, "wb") as dst:
                    dst.write(src.read())
            return  # built from a copy that already carries the rows
        raise RuntimeError(
            "tdapi: no tools/gen/python_rows.py beside python/ to generate tdapi/_rows.py"
        )
    subprocess.check_call(
        [
            sys.executable,
            generator,
            "--table",
            os.path.join(ROOT, "src", "api", "exports.tbl"),
            "--out",
            out,
        ]
    )


def _dist_info():
    return f"{NAME}-{_version()}.dist-info"


def _metadata():
    with open(os.path.join(HERE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return (
        "Metadata-Version: 2.1\n"
        f"Name: {NAME}\n"
        f"Version: {_version()}\n"
        f"Summary: {SUMMARY}\n"
        "License: Proprietary\n"
        f"Requires-Python: {REQUIRES_PYTHON}\n"
        "Description-Content-Type: text/markdown\n"
        "\n" + readme
    )


def _dist_info_files():
    """The metadata files but RECORD: {name inside .dist-info: text}."""
    scripts = "".join(f"{name} = {target}\n" for name, target in SCRIPTS.items())
    return {
        "METADATA": _metadata(),
        "WHEEL": (
            "Wheel-Version: 1.0\n"
            "Generator: tdapi_backend\n"
            "Root-Is-Purelib: true\n"
            f"Tag: {TAG}\n"
        ),
        "entry_points.txt": "[console_scripts]\n" + scripts,
    }


def _package_files():
    """(path inside the wheel, file) of every file of the package but the
    data module."""
    files = []
    for name in sorted(os.listdir(PACKAGE)):
        if (name.endswith(".py") or name == "py.typed") and name != "_rows.py":
            files.append((f"{NAME}/{name}", os.path.join(PACKAGE, name)))
    return files


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}\n"


def _write_wheel(wheel_directory, members):
    """A wheel of `members` ({path inside: bytes}) and its RECORD; its name."""
    info = _dist_info()
    wheel = f"{NAME}-{_version()}-{TAG}.whl"
    record = "".join(_record_line(path, data) for path, data in members.items())
    members[f"{info}/RECORD"] = (record + f"{info}/RECORD,,\n").encode()
    target = os.path.join(wheel_directory, wheel)
    # Written beside, then moved in place: a wheel that is there is whole.
    fd, partial = tempfile.mkstemp(dir=wheel_directory, suffix=".whl.part")
    os.close(fd)
    try:
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
            for path, data in members.items():
                entry = zipfile.ZipInfo(path, ZIP_TIME)
                entry.external_attr = 0o644 << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(entry, data)
        os.replace(partial, target)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return wheel


def _metadata_members():
    info = _dist_info()
    return {f"{info}/{name}": text.encode() for name, text in _dist_info_files().items()}


# The PEP 517 and PEP 660 hooks.


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = os.path.join(metadata_directory, _dist_info())
    os.makedirs(info, exist_ok=True)
    for name, text in _dist_info_files().items():
        with open(os.path.join(info, name), "w", encoding="utf-8") as f:
            f.write(text)
    return _dist_info()


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    members = {}
    for path, source in _package_files():
        with open(source, "rb") as f:
            members[path] = f.read()
    # Generated beside the wheel, not into the sources.
    with tempfile.TemporaryDirectory() as scratch:
        rows = os.path.join(scratch, "_rows.py")
        _generate_rows(rows)
        with open(rows, "rb") as f:
            members[f"{NAME}/_rows.py"] = f.read()
    members.update(_metadata_members())
    return _write_wheel(wheel_directory, members)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel whose .pth file puts this folder on the path: the package is
    used from here, as it is edited."""
    _generate_rows(ROWS)
    members = {f"__editable__.{NAME}.pth": (HERE + "\n").encode()}
    members.update(_metadata_members())
    return _write_wheel(wheel_directory, members)
