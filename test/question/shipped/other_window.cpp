// Another application's window on the display named by DISPLAY, covering the
// whole screen: the window a person types into (an editor, a chat) when the
// question appears, or one that is always on top (--above: the state
// _NET_WM_STATE_ABOVE asked for as it is mapped, as such programs do). Prints
// "mapped WINDOW-ID" once it is on the screen, then "key" for each key it
// gets, and runs until killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  bool above = argc == 2 && std::strcmp(argv[1], "--above") == 0;
  if (argc > 2 || (argc == 2 && !above)) {
    std::fprintf(stderr, "usage: %s [--above]\n", argv[0]);
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  unsigned width = static_cast<unsigned>(DisplayWidth(display, screen));
  unsigned height = static_cast<unsigned>(DisplayHeight(display, screen));
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "other window");
  // Where it asks to be: a manager places it there.
  XSizeHints hints = {};
  hints.flags = USPosition | USSize;
  hints.width = static_cast<int>(width);
  hints.height = static_cast<int>(height);
  XSetWMNormalHints(display, window, &hints);
  if (above) {
    Atom state = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(&state), 1);
  }
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      std::printf("mapped 0x%lx\n", window);
    } else if (event.type == KeyPress) {
      std::printf("key\n");
    }
    std::fflush(stdout);
  }
}
