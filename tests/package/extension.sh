# Sourced by the package tests. The user-extension library of an installed
# tree or package is found by the library with no help when it lies where the
# library's load by name looks: beside libtdapi.so (its RUNPATH $ORIGIN),
# beside TDAPI.dll for a program that ships them both. Anywhere else, an
# application needs its folder on the search path.

# extension_at FILE LIBDIR VARIABLE [VALUE-PREFIX]: sets extension_env to
# what an application needs in its environment to find the extension FILE:
# nothing when FILE is in LIBDIR, else VARIABLE naming FILE's folder (after
# VALUE-PREFIX, "Z:" for a Wine path), with a note saying so.
extension_at() {
  local file=$1 libdir=$2 variable=$3 prefix=${4:-} dir
  dir=$(dirname "$file")
  extension_env=()
  if [ "$dir" != "$libdir" ]; then
    echo "-- note: $(basename "$file") is in $dir, not beside the library: $variable names that folder"
    extension_env=("$variable=$prefix$dir")
  fi
}

# find_extension TREE LIBDIR FILE VARIABLE [VALUE-PREFIX]: the same for the
# extension FILE of the installed TREE.
find_extension() {
  local found
  found=$(find "$1" -name "$3" -print -quit)
  if [ -z "$found" ]; then
    echo "FAILED: no $3 in $1"
    return 1
  fi
  extension_at "$found" "$2" "$4" "${5:-}"
}
