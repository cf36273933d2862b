// trovik-dialog: libtrovik's question as a desktop dialog, in a process of its
// own so that nothing of the host (its threads, locks, exit handlers, signal
// dispositions) is copied into the code that talks to the display.
//
// Usage: trovik-dialog CAPTION TEXT, both UTF-8, with the answer pipe as
// descriptor 3. Written there: 'R' once the display has accepted the
// connection, then 'Y' or 'N'. Ending without an answer means the question
// could not be shown; the library then asks another way.

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <SDL.h>

#include "platform/posix/dialog/protocol.h"

namespace {

using trovik::dialog::kAnswerFd;

enum ButtonId { kNoButton = 0, kYesButton = 1 };

const SDL_MessageBoxButtonData kButtons[] = {
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYesButton, "\xD0\x94\xD0\xB0"},         // Да
    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNoButton, "\xD0\x9D\xD0\xB5\xD1\x82"},  // Нет
};

// SDL shows its X11 box in a child of ours, and a Wayland box through
// zenity: ending the whole process group takes them along.
void EndGroup(int) { kill(0, SIGKILL); }

// The host's death (the kernel's SIGTERM, asked for below) ends the dialog.
// A host that died before the request took effect is noticed at the first
// report: nobody holds the pipe's other end, and the write fails.
void FollowHost() {
  struct sigaction action = {};
  action.sa_handler = EndGroup;
  sigaction(SIGTERM, &action, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
}

bool Report(char what) { return write(kAnswerFd, &what, 1) == 1; }

// SDL's X11 box draws in the locale the environment names; in any but a
// UTF-8 one it shows blank text on blank buttons, a question nobody can read.
bool LocaleIsUtf8() {
  return setlocale(LC_ALL, "") != nullptr && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  FollowHost();
  if (!LocaleIsUtf8()) return 1;
  // Connects to the display: a server that accepts and never answers keeps
  // us here, and the library, never having had 'R', ends us.
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !Report(trovik::dialog::kReady)) return 1;
  SDL_MessageBoxData box = {};
  box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = argv[1];
  box.message = argv[2];
  box.numbuttons = sizeof kButtons / sizeof kButtons[0];
  box.buttons = kButtons;
  int pressed = kNoButton;  // a closed window is -1
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return 1;
  return Report(pressed == kYesButton ? trovik::dialog::kYes : trovik::dialog::kNo) ? 0 : 1;
}
