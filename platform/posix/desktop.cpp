// The question as a desktop dialog: SDL2's message box, wherever a display is
// reachable. SDL2 is looked up at run time, so a host on a machine without it
// still loads libtrovik and is asked on the terminal instead.
//
// SDL is not initialised here: its message box may be shown before SDL_Init
// (on X11 it opens its own connection, in a child process), and leaving the
// video subsystem alone keeps out of the way of a host that uses SDL itself.

#include <dlfcn.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL_messagebox.h>

#include "platform/posix/answer.h"

namespace {

using ShowMessageBoxFn = int (*)(const SDL_MessageBoxData *, int *);

// A fixed soname: the loader's own search decides which SDL2 is used, never a
// path made up here.
const char kSdlLibrary[] = "libSDL2-2.0.so.0";

enum ButtonId { kNoButton = 0, kYesButton = 1 };

const SDL_MessageBoxButtonData kButtons[] = {
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYesButton, "\xD0\x94\xD0\xB0"},         // Да
    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNoButton, "\xD0\x9D\xD0\xB5\xD1\x82"},  // Нет
};

bool IsSet(const char *name) {
  const char *value = getenv(name);
  return value != nullptr && *value != '\0';
}

bool DisplayReachable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

// SDL's X11 box draws in the locale the environment names (its child calls
// setlocale(LC_ALL, "")); in any but a UTF-8 one it shows blank text on blank
// buttons, a question nobody can read. Asked without touching the host's own
// locale.
bool EnvironmentLocaleIsUtf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) return false;  // names no installed locale
  bool utf8 = strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

// Null when SDL2 cannot be loaded or lacks its message box. A loaded SDL stays
// for the life of the process: once it has run, its thread-local storage has
// destructors inside it, which must not be unmapped.
ShowMessageBoxFn LoadShowMessageBox() {
  void *sdl = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (sdl == nullptr) {
    dlerror();  // leave no error of ours for the host's next dlerror()
    return nullptr;
  }
  void *symbol = dlsym(sdl, "SDL_ShowMessageBox");
  if (symbol == nullptr) {
    dlerror();
    dlclose(sdl);  // none of its code has run
    return nullptr;
  }
  return reinterpret_cast<ShowMessageBoxFn>(symbol);
}

// Looked up once, by whichever thread asks first.
ShowMessageBoxFn ShowMessageBox() {
  static const ShowMessageBoxFn show = LoadShowMessageBox();
  return show;
}

}  // namespace

trovik::Answer trovik::AskOnDesktop(const char *text, const char *caption) {
  if (!DisplayReachable() || !EnvironmentLocaleIsUtf8()) return Answer::kCannotAsk;
  ShowMessageBoxFn show = ShowMessageBox();
  if (show == nullptr) return Answer::kCannotAsk;
  Recoded utf8Text(text, kWindows1251, "UTF-8");
  Recoded utf8Caption(caption, kWindows1251, "UTF-8");
  if (utf8Text.get() == nullptr || utf8Caption.get() == nullptr) return Answer::kCannotAsk;
  SDL_MessageBoxData box = {};
  box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = utf8Caption.get();
  box.message = utf8Text.get();
  box.numbuttons = sizeof kButtons / sizeof kButtons[0];
  box.buttons = kButtons;
  // On X11 SDL shows the box in a forked child, which Xlib ends with exit()
  // when the window or the display goes away: unwritten output of the host's
  // would be written twice.
  fflush(nullptr);
  int pressed = kNoButton;  // SDL reports a closed window as -1
  if (show(&box, &pressed) != 0) return Answer::kCannotAsk;
  return pressed == kYesButton ? Answer::kYes : Answer::kNo;
}
