#!/usr/bin/env python3
"""Checks that a layer's files include only what the layer declares.

  check_includes.py --layer td_api_core --depends td_connection td_platform \
                    --root src --stamp <file> -- <source and header files>

Each include of a file under the root (quoted, or in angle brackets when its
first folder is one of the root's) names the layer it comes from by its first
folders:
"api/<area>/..." is td_api_<area>, "<folder>/..." is td_<folder>. A layer may
include its own files, the public headers ("tdapi/..."), generated lists (a
name without a folder) and the layers it depends on; anything else fails the
build with the offending line. On success the stamp file is touched.
"""

import argparse
import os
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')


def owner(path):
    """The target that holds an included file, or None when always allowed."""
    parts = path.split("/")
    if len(parts) == 1 or parts[0] == "tdapi":
        return None  # a sibling or generated file; the public headers
    if parts[0] == "api" and len(parts) > 2:
        return f"td_api_{parts[1]}"
    return f"td_{parts[0]}"


def main():
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    ap.add_argument("--layer", required=True)
    ap.add_argument("--depends", nargs="*", default=[])
    ap.add_argument("--root", required=True, help="the folder the layers' includes start from")
    ap.add_argument("--stamp", required=True)
    ap.add_argument("files", nargs="+")
    opts = ap.parse_args()
    allowed = {opts.layer, *opts.depends}
    faults = []
    for name in opts.files:
        with open(name, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                path = m.group(1) or m.group(2)
                if m.group(2) and not os.path.isdir(os.path.join(opts.root, path.split("/")[0])):
                    continue  # a system or library header
                target = owner(path)
                if target is not None and target not in allowed:
                    faults.append(
                        f'{name}:{number}: includes "{path}" of {target}, '
                        f"which {opts.layer} does not depend on"
                    )
    if faults:
        declared = " ".join(sorted(opts.depends)) or "nothing"
        print("\n".join(faults), file=sys.stderr)
        print(
            f"check_includes.py: {opts.layer} depends on {declared}; declare the dependency "
            f"where the layer is added, or move the code",
            file=sys.stderr,
        )
        return 1
    pathlib.Path(opts.stamp).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
