#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds a tiny host against it,
# once through find_package(Trovik) and once through pkg-config.
set -euo pipefail
build=$1
compiler=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libtrovik.so.1' -print -quit)")
expect="seven 42"

cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
out=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH="$libdir" "$work/cmake/consumer")
[ "$out" = "$expect" ] || { echo "find_package host printed: $out"; exit 1; }
echo "find_package(Trovik): host built and ran"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046  # pkg-config prints separate flags
"$compiler" -o "$work/pc-host" "$here/consumer/main.cpp" $(pkg-config --cflags --libs trovik) \
  -Wl,-rpath,"$libdir"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/pc-host")
[ "$out" = "$expect" ] || { echo "pkg-config host printed: $out"; exit 1; }
echo "pkg-config trovik: host built and ran"
