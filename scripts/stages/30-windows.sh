# The Windows module: Trovik.dll cross-built for 32-bit Windows with clang-cl,
# its hosts run under Wine, and the installed image checked.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

# wine32 is an i386 package: its architecture must be known to dpkg first.
need_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Wine's 32-bit loader needs the i386 architecture. Run this, then start again:" >&2
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update &&" \
      "sudo apt-get install -y wine wine32:i386" >&2
    exit 1
  fi
  dpkg --add-architecture i386
  unset TROVIK_APT_UPDATED  # the package lists must now include i386
}

need_i386
need_packages clang-tools-14 lld llvm wine wine32:i386

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$TROVIK_JOBS"
# Made once, before the tests: tests starting together would race to make it.
sh scripts/wine-prefix "$TROVIK_ROOT/build/windows/wine-prefix"
ctest --preset windows
