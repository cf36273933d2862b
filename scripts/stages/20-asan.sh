# The whole suite under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$TROVIK_JOBS"
ctest --preset asan
