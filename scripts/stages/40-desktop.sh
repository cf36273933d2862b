# The shipped library as hosts and people meet it: the terminal question in a
# pseudo-terminal, the desktop dialog under a virtual X server, the fallbacks
# from one to the other, and what the library links.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_packages xvfb xdotool x11-utils xfonts-base libsdl2-dev libx11-dev python3 locales
# The desktop preset requires the integration tests: configuring fails,
# rather than leaving a test out, if a tool is missing.
run_preset desktop
