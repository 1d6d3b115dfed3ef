"""python -m tdapi: a tiny command line over the binding.

  python -m tdapi probe HOST [--timeout MS]   does a controller host answer?
  python -m tdapi list                        every export with its arguments
  python -m tdapi upload HOST LOCAL REMOTE    sends a file to the host
  python -m tdapi download HOST REMOTE LOCAL  receives a file from the host
                                              (whole or not at all; --keep-partial
                                              keeps a failed one's bytes in LOCAL.part)
"""

import argparse
import sys
from typing import List, Optional

from . import EXPORTS, LIBRARY_VARIABLE, Library, Link, TdError


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python -m tdapi", description="TDAPI from Python")
    parser.add_argument(
        "--library",
        help=f"the library file (default: ${LIBRARY_VARIABLE}, " "else the installed one)",
    )
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("probe", help="whether a controller host answers")
    p.add_argument("host", help="dotted IPv4 address")
    p.add_argument("--timeout", type=int, default=1000, metavar="MS")
    sub.add_parser("list", help="every export with its arguments")
    for name, first, second in (("upload", "local", "remote"), ("download", "remote", "local")):
        p = sub.add_parser(name, help=f"{name} a file through a connection handle")
        p.add_argument("host", help="dotted IPv4 address")
        p.add_argument(first, help=f"the {first} file")
        p.add_argument(second, help=f"the {second} file")
        p.add_argument("--timeout", type=int, default=3000, metavar="MS")
    p.add_argument(
        "--keep-partial",
        action="store_true",
        help="keep what arrived of a failed download in LOCAL.part",
    )
    return parser


def _transfer(lib: Library, args: argparse.Namespace) -> int:
    try:
        with Link(args.host, args.timeout, library=lib) as link:
            size = (
                link.upload(args.local, args.remote)
                if args.command == "upload"
                else link.download(args.remote, args.local, keep_partial=args.keep_partial)
            )
    except TdError as error:
        print(f"python -m tdapi: {error}", file=sys.stderr)
        return 1
    print(
        f"{args.host}: {size} bytes {'sent to' if args.command == 'upload' else 'received from'} "
        f"{args.remote}"
    )
    return 0


def main(argv: Optional[List[str]] = None) -> int:
    args = _parser().parse_args(argv)
    if args.command == "list":
        for export in sorted(EXPORTS.values(), key=lambda e: e.ordinal):
            print(f"{export.ordinal:5}  {export.name:24} {export.signature}")
        return 0
    try:
        lib = Library(args.library)
    except OSError as error:
        print(f"python -m tdapi: {error}", file=sys.stderr)
        return 2
    if args.command in ("upload", "download"):
        return _transfer(lib, args)
    answer = lib.probe(args.host, args.timeout)
    if answer.answered:
        print(
            f"{args.host}: a controller host answers (param {answer.param}, {answer.status_name})"
        )
        return 0
    print(f"{args.host}: no controller host answers ({answer.status_name})")
    return 1


def probe_main() -> int:
    return main(["probe"] + sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
