# The shipped library as hosts and people meet it: the terminal question in a
# pseudo-terminal, the desktop dialog on a virtual X server and a headless
# Wayland compositor, read through AT-SPI as screen readers do, the fallbacks
# from one to the other, and what the library links. openbox stands for the
# window managers that focus each new window. zenity and dbus-x11 are
# installed too, as on many desktops: the dialog must neither use the one
# nor leave the other's bus behind where no session bus runs.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_packages xvfb xdotool x11-utils xauth openbox weston libgtk-3-dev libx11-dev python3 locales \
  dbus-daemon dbus-x11 at-spi2-core python3-pyatspi libcap2-bin zenity
# The desktop preset requires the integration tests: configuring fails,
# rather than leaving a test out, if a tool is missing.
cmake --workflow --preset desktop
