#!/usr/bin/env bash
# Builds a tiny host against an installed Trovik under <prefix>, once through
# find_package(Trovik) and once through pkg-config, and runs both. For a tree
# whose trovik.pc names /usr, PKG_CONFIG_SYSROOT_DIR says where /usr lies.
#   consumers.sh <prefix> <compiler> <scratch dir>
set -euo pipefail
prefix=$1
compiler=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd -P)
libdir=$(dirname "$(find "$prefix" -name 'libtrovik.so.1' -print -quit)")
expect="seven 42"

cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
out=$(LD_LIBRARY_PATH="$libdir" "$work/cmake/consumer")
[ "$out" = "$expect" ] || { echo "find_package host printed: $out"; exit 1; }
echo "find_package(Trovik): host built and ran"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# The flags name this tree's own directories.
# shellcheck disable=SC2046  # pkg-config prints separate flags
set -- $(pkg-config --cflags --libs trovik)
if ! { [ $# = 3 ] && [ "$(realpath -m "${1#-I}")" = "$(realpath "$prefix/include")" ] &&
  [ "$(realpath -m "${2#-L}")" = "$(realpath "$libdir")" ] && [ "$3" = -ltrovik ]; }; then
  echo "pkg-config gives: $*"
  exit 1
fi
"$compiler" -o "$work/pc-host" "$here/consumer/main.cpp" "$@" -Wl,-rpath,"$libdir"
out=$("$work/pc-host")
[ "$out" = "$expect" ] || { echo "pkg-config host printed: $out"; exit 1; }
echo "pkg-config trovik: host built and ran"
