// trovik-dialog: libtrovik's question as a GTK 3 message dialog, in a process
// of its own so that nothing of the host (its threads, locks, exit handlers,
// signal dispositions) is copied into the code that talks to the display.
//
// Usage: trovik-dialog CAPTION TEXT, both UTF-8, with the answer pipe as
// descriptor 3, where the reports of protocol.h are written. Ending without
// an answer means the question could not be shown or went away unanswered;
// the library then asks another way.

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include "platform/linux/dialog/protocol.h"
#include "platform/words.h"

namespace {

using trovik::dialog::kAnswerFd;
using trovik::dialog::Named;

// Anything that joins the program's process group ends with it: the
// library's kill of the group after a timeout, and the host's death below.
void EndGroup(int) { kill(0, SIGKILL); }

// The host's death (the kernel's SIGTERM, asked for here) ends the dialog. A
// host that died before the request took effect has closed its end of the
// pipe already: false then.
bool FollowHost() {
  struct sigaction action = {};
  action.sa_handler = EndGroup;
  if (sigaction(SIGTERM, &action, nullptr) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
    return false;
  }
  pollfd pipe = {kAnswerFd, POLLOUT, 0};
  return poll(&pipe, 1, 0) == 1 && pipe.revents == POLLOUT;
}

bool Report(char what) { return write(kAnswerFd, &what, 1) == 1; }

// A session bus the dialog can join without starting one: named, or the
// user's bus at its standard place, where D-Bus looks when none is named.
bool HasSessionBus() {
  if (Named("DBUS_SESSION_BUS_ADDRESS")) return true;
  if (!Named("XDG_RUNTIME_DIR")) return false;
  char path[PATH_MAX];
  struct stat bus;
  return static_cast<size_t>(snprintf(path, sizeof path, "%s/bus", getenv("XDG_RUNTIME_DIR"))) <
             sizeof path &&
         stat(path, &bus) == 0 && S_ISSOCK(bus.st_mode);
}

// What GTK is told before it starts. False when no display is named.
bool PrepareEnvironment() {
  bool x11 = Named("DISPLAY");
  bool wayland = Named("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return false;
  // With both named, GTK's own choice; with one, that one, never a default
  // socket of the other kind (wayland-0) the host was not given.
  if (x11 != wayland && setenv("GDK_BACKEND", x11 ? "x11" : "wayland", 1) != 0) return false;
  // The GL stack costs a dialog that draws nothing with it about 100 ms and
  // 55 MiB at start-up; and it opens no file, so it needs no gvfs.
  if (setenv("GDK_GL", "disable", 1) != 0 || setenv("GIO_USE_VFS", "local", 1) != 0) return false;
  if (HasSessionBus()) return true;  // the accessibility bus is found through it
  // Without a session bus, anything that asks for one (the accessibility
  // bridge; GDK's Wayland backend, for the settings portal) has D-Bus start
  // one with dbus-launch, on X11, that outlives the question, the host and
  // the display. So no accessibility bridge, and a session bus address that
  // no D-Bus library can connect to, and none starts one for.
  return setenv("NO_AT_BRIDGE", "1", 1) == 0 &&
         setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
}

// Keys and clicks aimed at another window must never answer: the window
// manager focuses a new dialog while the person is still typing into the
// window they were in. So the answers are held (both buttons insensitive,
// which is also what a screen reader sees, and every key and click ignored)
// until the dialog has been on the screen undisturbed for a quiet moment;
// held again whenever it gains focus or is fully obscured, and the moment
// started afresh by any key or click that comes while it holds.
const guint kQuietMilliseconds = 700;

struct Guard {
  GtkDialog *dialog;
  GtkWidget *focus;    // the button to focus once answers are taken again
  guint quiet = 0;     // the quiet moment's timer, while it runs
  bool shown = false;  // kShown reported: the moment may start
  bool held = true;    // as the dialog starts
  bool obscured = false;
};

void SetAnswersTaken(Guard *guard, bool taken) {
  gtk_dialog_set_response_sensitive(guard->dialog, GTK_RESPONSE_NO, taken);
  gtk_dialog_set_response_sensitive(guard->dialog, GTK_RESPONSE_YES, taken);
}

gboolean OnQuiet(gpointer data) {
  Guard *guard = static_cast<Guard *>(data);
  guard->quiet = 0;
  guard->held = false;
  SetAnswersTaken(guard, true);
  // Made insensitive, the focused button lost the focus: it gets it back
  // (Да, the first time), and with it the default.
  gtk_widget_grab_focus(guard->focus);
  if (!Report(trovik::dialog::kTaken)) _exit(1);  // the library is gone
  return G_SOURCE_REMOVE;
}

// Starts the quiet moment again, where it may run: shown, not obscured.
void RestartQuiet(Guard *guard) {
  if (guard->quiet != 0) g_source_remove(guard->quiet);
  guard->quiet = 0;
  if (guard->shown && !guard->obscured) {
    guard->quiet = g_timeout_add(kQuietMilliseconds, OnQuiet, guard);
  }
}

void Hold(Guard *guard) {
  if (!guard->held) {
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(guard->dialog));
    if (focus != nullptr && GTK_IS_BUTTON(focus)) guard->focus = focus;
    guard->held = true;
    SetAnswersTaken(guard, false);
    if (!Report(trovik::dialog::kHeld)) _exit(1);
  }
  RestartQuiet(guard);
}

bool IsKeyOrClick(const GdkEvent *event) {
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
      return true;
    default:
      return false;
  }
}

// Sees every event before GTK does (gdk_event_handler_set), so that nothing
// held reaches a widget: keys and clicks, focus, visibility (reported by
// X11 only, and not under a compositing manager).
void Guarded(GdkEvent *event, gpointer data) {
  Guard *guard = static_cast<Guard *>(data);
  if (IsKeyOrClick(event) && guard->held) {
    RestartQuiet(guard);
    return;
  }
  if (event->type == GDK_FOCUS_CHANGE && event->focus_change.in) Hold(guard);
  if (event->type == GDK_VISIBILITY_NOTIFY) {
    // Held for as long as it is fully obscured; uncovered, the moment starts.
    bool obscured = event->visibility.state == GDK_VISIBILITY_FULLY_OBSCURED;
    if (obscured != guard->obscured) {
      guard->obscured = obscured;
      Hold(guard);
    }
  }
  gtk_main_do_event(event);
}

// kShown once the window is mapped and has been drawn since: on the first
// frame clock's after-paint then, which on Wayland comes after the frame's
// commit, a round trip to the display, so that the frame has reached it.
struct Showing {
  bool mapped = false;
  bool drawn = false;
  Guard *guard;
};

gboolean OnMapped(GtkWidget *, GdkEvent *, gpointer data) {
  static_cast<Showing *>(data)->mapped = true;
  return FALSE;
}

gboolean OnDraw(GtkWidget *, cairo_t *, gpointer data) {
  Showing *showing = static_cast<Showing *>(data);
  showing->drawn = showing->drawn || showing->mapped;
  return FALSE;
}

// The quiet moment starts once the window is known to be on the screen.
bool ReportShown(GtkWidget *window, Showing *showing) {
  if (showing->guard->shown) return true;
  gdk_display_sync(gtk_widget_get_display(window));
  showing->guard->shown = Report(trovik::dialog::kShown);
  RestartQuiet(showing->guard);
  return showing->guard->shown;
}

struct PaintWatch {
  GtkWidget *window;
  Showing *showing;
};

void OnAfterPaint(GdkFrameClock *clock, gpointer data) {
  PaintWatch *watch = static_cast<PaintWatch *>(data);
  if (!watch->showing->drawn) return;
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(OnAfterPaint), data);
  if (!ReportShown(watch->window, watch->showing)) _exit(1);  // the library is gone
}

// One modal message dialog with the question icon, kept above other windows
// (where the window manager honours it) so that none that is always on top
// hides it: the caption as its title and its accessible name (GTK would name
// it "Question"), the text, Нет and Да, in GTK's order, Да focused and the
// default for Return once answers are taken. Escape and closing the window
// answer Нет.
GtkWidget *QuestionDialog(const trovik::Question &question) {
  GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", question.text);
  gtk_window_set_title(GTK_WINDOW(dialog), question.caption);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_icon_name(GTK_WINDOW(dialog), "dialog-question");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // GTK 3 shows no icon in message dialogs since 3.10; this call, deprecated
  // but kept for all of GTK 3, puts the question icon back.
  GtkWidget *icon = gtk_image_new_from_icon_name("dialog-question", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_widget_show(icon);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), trovik::words::kNoButton, GTK_RESPONSE_NO,
                         trovik::words::kYesButton, GTK_RESPONSE_YES, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  atk_object_set_name(gtk_widget_get_accessible(dialog), question.caption);
  return dialog;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || !FollowHost()) return 2;
  // The question as the library passes it, in UTF-8: the caption, then the text.
  trovik::Question question;
  question.caption = argv[1];
  question.text = argv[2];
  if (!g_utf8_validate(question.caption, -1, nullptr) ||
      !g_utf8_validate(question.text, -1, nullptr) || !PrepareEnvironment()) {
    return 1;
  }
  // The window's class (WM_CLASS, Wayland's app id) and the accessible
  // application's name.
  g_set_prgname("trovik-dialog");
  // GTK reads options from the command line: it is shown none of ours.
  int gtkArgc = 1;
  // Connects to the display: one that accepts and never answers keeps us
  // here, and the library, never having had kConnected, ends us.
  if (!gtk_init_check(&gtkArgc, &argv) || !Report(trovik::dialog::kConnected)) return 1;

  GtkWidget *dialog = QuestionDialog(question);
  Guard guard = {GTK_DIALOG(dialog),
                 gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES)};
  SetAnswersTaken(&guard, false);
  gdk_event_handler_set(Guarded, &guard, nullptr);
  Showing showing = {false, false, &guard};
  PaintWatch watch = {dialog, &showing};
  g_signal_connect(dialog, "map-event", G_CALLBACK(OnMapped), &showing);
  g_signal_connect(dialog, "draw", G_CALLBACK(OnDraw), &showing);
  gtk_widget_add_events(dialog, GDK_VISIBILITY_NOTIFY_MASK);
  gtk_widget_realize(dialog);
  g_signal_connect(gdk_window_get_frame_clock(gtk_widget_get_window(dialog)), "after-paint",
                   G_CALLBACK(OnAfterPaint), &watch);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // Destroyed from outside (by the display, a window manager) unanswered.
  if (response == GTK_RESPONSE_NONE) return 1;
  // An answer shows the window was seen, even before the round trip ended.
  // Closing the window refuses even while answers are held: a refusal
  // changes nothing.
  if (!ReportShown(dialog, &showing)) return 1;
  return Report(response == GTK_RESPONSE_YES ? trovik::dialog::kYes : trovik::dialog::kNo) ? 0 : 1;
}
