# The Windows module: Trovik.dll cross-built for 32-bit Windows with clang-cl,
# its hosts run under Wine, and the installed image checked.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_windows_tools

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$TROVIK_JOBS"
# Made once, before the tests: tests starting together would race to make it.
sh scripts/wine-prefix "$TROVIK_ROOT/build/windows/wine-prefix"
ctest --preset windows
