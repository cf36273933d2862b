# The whole suite under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the sanitizers' options are the test preset's.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$TROVIK_JOBS"
ctest --preset asan
