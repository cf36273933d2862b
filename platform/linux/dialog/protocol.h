// What trovik-dialog and the library say to each other over the answer pipe,
// one byte per report in this order, and the one rule both apply to the
// environment. Ending before the answer means the question could not be
// shown, or went away unanswered; any other byte, or one out of order, is a
// program the library ends.

#ifndef TROVIK_PLATFORM_LINUX_DIALOG_PROTOCOL_H
#define TROVIK_PLATFORM_LINUX_DIALOG_PROTOCOL_H

#include <stdlib.h>

namespace trovik {
namespace dialog {

// The program's descriptor for the pipe's write end.
const int kAnswerFd = 3;

// Written once the display has accepted the connection.
const char kConnected = 'C';
// Written once the window is on the screen: mapped and drawn, and the display
// has answered a round trip since (X11: XSync; Wayland: the first frame
// committed, then wl_display_roundtrip). Only then does the library wait for
// the person. The answers are held at first.
const char kShown = 'S';
// Then, as often as the dialog's state changes, in turn: its answers taken
// from now on (after a quiet moment on the screen), held again (focus
// regained, the window obscured, a key or click while held).
const char kTaken = 'R';
const char kHeld = 'H';
// Then the person's answer, the last report: consent only while answers are
// taken; a refusal (closing the window) at any time after kShown.
const char kYes = 'Y';
const char kNo = 'N';

// A variable such as DISPLAY or WAYLAND_DISPLAY names something only when it
// is set and not empty; an empty one is no display.
inline bool Named(const char *variable) {
  const char *value = getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace dialog
}  // namespace trovik

#endif  // TROVIK_PLATFORM_LINUX_DIALOG_PROTOCOL_H
