# The Linux build: library, shell and tests, warnings as errors. The tests of
# the shipped library as people meet it (label "shipped") run in the desktop
# stage, which installs their tools; the default test preset leaves them out.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

cmake --workflow --preset default
