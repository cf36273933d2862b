// Stands in for a window manager on the display named by DISPLAY: it takes
// the root window's substructure redirection, so that a top-level window is
// mapped only when it maps it, as under a real manager. It maps each window
// that asks, after the delay given in milliseconds, or with --never none:
// a manager that has stopped answering. Prints "ready" once it is in charge,
// and runs until killed.

#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool refused = false;

int Refused(Display *, XErrorEvent *) {
  refused = true;  // another manager is in charge
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MILLISECONDS|--never\n", argv[0]);
    return 2;
  }
  bool never = std::strcmp(argv[1], "--never") == 0;
  int delay = never ? 0 : std::atoi(argv[1]);
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(Refused);
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  if (refused) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapRequest && !never) {
      usleep(static_cast<useconds_t>(delay) * 1000);
      XMapWindow(display, event.xmaprequest.window);
      XFlush(display);
    } else if (event.type == ConfigureRequest) {
      XWindowChanges changes = {};
      changes.x = event.xconfigurerequest.x;
      changes.y = event.xconfigurerequest.y;
      changes.width = event.xconfigurerequest.width;
      changes.height = event.xconfigurerequest.height;
      XConfigureWindow(display, event.xconfigurerequest.window,
                       static_cast<unsigned>(event.xconfigurerequest.value_mask), &changes);
      XFlush(display);
    }
  }
}
