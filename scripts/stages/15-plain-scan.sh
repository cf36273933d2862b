# The unit and reliability tests over the plain scan loop, the build that
# targets without SSE2 or NEON get (TROVIK_VECTOR_SCAN=OFF).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

cmake --workflow --preset plain
