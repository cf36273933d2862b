# The whole suite under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the sanitizers' options are the test preset's.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

cmake --workflow --preset asan
