# The unit and reliability tests on 64-bit Arm, where the scans use NEON:
# cross-built with Debian's GCC and run under qemu-user. GoogleTest is built
# for the target from its Debian source package first, once.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_packages g++-aarch64-linux-gnu qemu-user libgtest-dev

gtest=build/aarch64-gtest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  step "aarch64: GoogleTest from /usr/src/googletest"
  cmake -G Ninja -S /usr/src/googletest -B "$gtest/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TROVIK_ROOT/cmake/linux-aarch64-gcc.cmake" -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$TROVIK_ROOT/$gtest" >/dev/null
  cmake --build "$gtest/build" -j "$TROVIK_JOBS" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

cmake --workflow --preset aarch64
