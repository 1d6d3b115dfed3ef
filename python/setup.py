"""Build step of the binding: tdapi/_rows.py is generated from the export
table (src/api/exports.tbl) and the public headers by
tools/gen/python_rows.py whenever the package is built inside the source
tree; everything else is in pyproject.toml."""

import os
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ROWS = os.path.join(HERE, "tdapi", "_rows.py")


def generate_rows():
    generator = os.path.join(ROOT, "tools", "gen", "python_rows.py")
    if not os.path.exists(generator):
        if os.path.exists(ROWS):
            return  # built from a copy that already carries the rows
        sys.exit("tdapi: no tools/gen/python_rows.py beside python/ to generate tdapi/_rows.py")
    subprocess.check_call(
        [
            sys.executable,
            generator,
            "--table",
            os.path.join(ROOT, "src", "api", "exports.tbl"),
            "--include",
            os.path.join(ROOT, "include", "tdapi"),
            "--out",
            ROWS,
        ]
    )


class BuildWithRows(build_py):
    def run(self):
        generate_rows()
        super().run()


setup(cmdclass={"build_py": BuildWithRows})
