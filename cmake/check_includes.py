#!/usr/bin/env python3
"""Checks that a layer's or a tool's files include only what it declares.

  check_includes.py --layer td_api_core --depends td_connection td_platform \
                    --root src --seam src/platform --stamp <file> -- <files>

Each include of a project header names the part it comes from by its first
folders: "api/<area>/..." is td_api_<area>, "<folder>/..." is td_<folder>
(both below the root, src/), and "tools/<tool>/..." is tools/<tool> (below
the source tree's top). A file may include its own part's files, the public
headers ("tdapi/..."), generated lists (a name without a folder) and the
parts its --depends names; anything else fails the build with the offending
line.

The operating system's own headers (Windows' SDK, POSIX's and Linux's, by the
names below) are for the platform seam alone: a file outside the --seam
folder that includes one fails the build too, in angle brackets or quoted
(unless a file of that name lies beside it). The C and C++ standard headers,
the compilers' intrinsics and libraries such as GoogleTest are not among them.
On success the stamp file is touched.
"""

import argparse
import os
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')

# The operating system's headers, by name: Windows' (windows.h, winsock2.h,
# the *api.h of its SDK, objbase.h, ...) and those of POSIX and Linux that
# are no part of standard C (unistd.h, sys/..., pthread.h, dlfcn.h, ...).
OS_HEADER = re.compile(
    r"^(?:"
    r"win[a-z0-9_]*\.h|ws2[a-z0-9_]*\.h|mswsock\.h|iphlpapi\.h|(?!tdapi)[a-z]*api\.h|objbase\.h"
    r"|ole2\.h|oleauto\.h|combaseapi\.h|unknwn\.h|shellapi\.h|shlobj\.h|shlwapi\.h|commctrl\.h"
    r"|io\.h|process\.h|direct\.h|conio\.h|xmllite\.h|tlhelp32\.h|psapi\.h|lmcons\.h|ntdef\.h"
    r"|unistd\.h|sys/.*|pthread\.h|dlfcn\.h|poll\.h|fcntl\.h|netdb\.h|netinet/.*|arpa/.*"
    r"|net/.*|ifaddrs\.h|termios\.h|dirent\.h|spawn\.h|semaphore\.h|sched\.h|pwd\.h|grp\.h"
    r"|syslog\.h|glob\.h|fnmatch\.h|libgen\.h|utime\.h|wordexp\.h|linux/.*|asm/.*"
    r")$"
)


def owner(path):
    """The part that holds an included file, or None when always allowed."""
    parts = path.split("/")
    if len(parts) == 1 or parts[0] == "tdapi":
        return None  # a sibling or generated file; the public headers
    if parts[0] == "tools" and len(parts) > 2:
        return f"tools/{parts[1]}"
    if parts[0] == "api" and len(parts) > 2:
        return f"td_api_{parts[1]}"
    return f"td_{parts[0]}"


def is_project_header(path, roots):
    """Whether an angle-bracket include names a file of the tree rather than
    a system or library header: its first folder is one of the roots'."""
    first = path.split("/")[0]
    return any(os.path.isdir(os.path.join(root, first)) for root in roots)


def is_os_header_quoted(path, name):
    """Whether a quoted include names an operating-system header: a name of
    one (without a folder) that is no file beside the including file `name`,
    which the compiler would take first."""
    return (
        "/" not in path
        and OS_HEADER.match(path) is not None
        and not os.path.exists(os.path.join(os.path.dirname(name), path))
    )


def inside(name, folder):
    """Whether the file `name` lies in `folder`."""
    name, folder = os.path.abspath(name), os.path.abspath(folder)
    return os.path.commonpath([name, folder]) == folder


def faults_of(name, allowed, layer, roots, seam):
    """The include lines of file `name` that break its part's rules."""
    faults = []
    os_allowed = seam is not None and inside(name, seam)
    with open(name, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            path = m.group(1) or m.group(2)
            if m.group(1) and is_os_header_quoted(path, name) and not os_allowed:
                faults.append(
                    f'{name}:{number}: includes the operating system\'s "{path}", '
                    f"which only the platform seam (src/platform/) may; use the seam"
                )
                continue
            if m.group(2) and not is_project_header(path, roots):
                if OS_HEADER.match(path) and not os_allowed:
                    faults.append(
                        f"{name}:{number}: includes the operating system's <{path}>, "
                        f"which only the platform seam (src/platform/) may; use the seam"
                    )
                continue  # a standard or library header
            target = owner(path)
            if target is not None and target not in allowed:
                faults.append(
                    f'{name}:{number}: includes "{path}" of {target}, '
                    f"which {layer} does not depend on"
                )
    return faults


def main():
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    ap.add_argument("--layer", required=True, help="the part checked: a target or tools/<tool>")
    ap.add_argument("--depends", nargs="*", default=[])
    ap.add_argument(
        "--root",
        required=True,
        action="append",
        help="a folder the includes start from (src/, and the tree's top for tools/)",
    )
    ap.add_argument("--seam", help="the folder whose files may include the system's headers")
    ap.add_argument("--stamp", required=True)
    ap.add_argument("files", nargs="+")
    opts = ap.parse_args()
    allowed = {opts.layer, *opts.depends}
    faults = []
    for name in opts.files:
        faults += faults_of(name, allowed, opts.layer, opts.root, opts.seam)
    if faults:
        declared = " ".join(sorted(opts.depends)) or "nothing"
        print("\n".join(faults), file=sys.stderr)
        print(
            f"check_includes.py: {opts.layer} depends on {declared}; declare the dependency "
            f"where it is added, or move the code",
            file=sys.stderr,
        )
        return 1
    pathlib.Path(opts.stamp).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
