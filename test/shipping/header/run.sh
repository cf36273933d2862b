#!/bin/sh
# Builds a host whose translation unit over the table (packed_tables.cpp) is
# compiled with packing settings of its own, links it with the built library
# and runs it through run_shipped.sh, so under $TROVIK_TEST_WRAPPER (valgrind
# in the valgrind test preset). With --fails-to-compile the settings are ones
# the header cannot neutralise: the host must then fail to compile, stopped by
# the header's layout check and nothing else.
#   run.sh [--fails-to-compile] COMPILER LIBRARY SETTINGS...
set -eu
expect=runs
if [ "$1" = --fails-to-compile ]; then
  expect=fails
  shift
fi
compiler=$1
library=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test/common/scratch.sh
. "$here/../../common/scratch.sh"
include=$here/../../../include

if ! "$compiler" -std=c++17 -Wall -Wextra -I"$include" "$@" -c "$here/packed_tables.cpp" \
  -o "$work/packed_tables.o" 2>"$work/compile.txt"; then
  if [ $expect = fails ] && grep -q CTrovik_layout_differs_from_the_library "$work/compile.txt"; then
    echo "does not compile, as expected: the header's layout check"
    exit 0
  fi
  cat "$work/compile.txt"
  echo "FAILED: the host did not compile"
  exit 1
fi
cat "$work/compile.txt"
if [ $expect = fails ]; then
  echo "FAILED: compiled, though these settings change the layout"
  exit 1
fi
"$compiler" -std=c++17 -Wall -Wextra -Werror -c "$here/main.cpp" -o "$work/main.o"
"$compiler" "$work/main.o" "$work/packed_tables.o" "$library" \
  -Wl,-rpath,"$(dirname "$library")" -o "$work/host"
sh "$here/../../common/run_shipped.sh" "$work/host"
