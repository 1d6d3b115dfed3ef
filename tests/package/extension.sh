# Sourced by the package tests. The user-extension library of an installed
# tree or package is found by the library with no help when it lies where the
# library's load by name looks: beside libtdapi.so (its RUNPATH $ORIGIN),
# beside TDAPI.dll for a program that ships them both. The packages put it
# there, and the tests hold them to it.

# extension_at FILE LIBDIR VARIABLE: fails unless FILE lies in LIBDIR, where
# an application finds it with nothing in its environment. (VARIABLE names
# the search path an application would otherwise need, for the failure's
# words.)
extension_at() {
  local file=$1 libdir=$2 variable=$3 dir
  dir=$(dirname "$file")
  if [ "$dir" != "$libdir" ]; then
    echo "FAILED: $(basename "$file") is in $dir, not beside the library in $libdir:" \
      "an application would need $variable to name that folder"
    return 1
  fi
}

# find_extension TREE LIBDIR FILE VARIABLE: the same for the extension FILE
# of the installed TREE.
find_extension() {
  local found
  found=$(find "$1" -name "$3" -print -quit)
  if [ -z "$found" ]; then
    echo "FAILED: no $3 in $1"
    return 1
  fi
  extension_at "$found" "$2" "$4"
}
