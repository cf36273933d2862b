#!/usr/bin/env bash
# Pulls the tree into a parent project, once with FetchContent and once with
# add_subdirectory, builds and runs the parent's hosts, and checks that the
# parent got the library alone: its build type untouched, no Trovik test,
# benchmark or shell target, no test registered, no GoogleTest or Google
# Benchmark looked for.
set -euo pipefail
tree=$1
compiler=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test/common/scratch.sh
. "$(dirname "$0")/../../common/scratch.sh"

fail() { echo "$pull: $*"; exit 1; }

for pull in FetchContent add_subdirectory; do
  build=$work/$pull
  cmake -S "$here/parent" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DTROVIK_TREE="$tree" -DTROVIK_PULL="$pull" >/dev/null
  cmake --build "$build" >/dev/null

  for host in shared_host static_host; do
    out=$("$build/$host")
    [ "$out" = "seven 42" ] || fail "$host printed: $out"
  done

  grep -qx 'CMAKE_BUILD_TYPE:STRING=' "$build/CMakeCache.txt" ||
    fail "the parent's build type was set: $(grep '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt")"
  if grep -iE '^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR):' "$build/CMakeCache.txt"; then
    fail "GoogleTest or Google Benchmark was looked for"
  fi
  if ninja -C "$build" -t targets all | grep -E 'trovik_[a-z_]*tests?\b|trovik_(bench|memory|fuzz)|trovik-shell|gtest|benchmark'; then
    fail "targets of Trovik's tests, benchmarks or shell were generated"
  fi
  tests=$(ctest --test-dir "$build" -N | sed -n 's/^Total Tests: //p')
  [ "$tests" = 0 ] || fail "$tests tests were registered in the parent"
  echo "$pull: hosts built and ran, the parent got the library alone"
done
