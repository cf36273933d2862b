#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the installed tree, and
# builds a tiny host against it, once through find_package(Trovik) and once
# through pkg-config; the installed trovik-shell starts where it now lies.
set -euo pipefail
build=$1
compiler=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$prefix"  # nothing may point back to where it was installed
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

shell=$prefix/bin/trovik-shell
if [ -e "$shell" ]; then
  out=$(echo 'set 7 1' | env -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH "$shell" 2>&1) ||
    { echo "installed trovik-shell failed to start: $out"; exit 1; }
  case $out in *7*) ;; *) echo "installed trovik-shell printed: $out"; exit 1 ;; esac
  echo "installed trovik-shell: started from the moved prefix"
fi
