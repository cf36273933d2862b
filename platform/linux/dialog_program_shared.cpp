// The shared library's rule: the program lies at a path fixed at configure
// time (TROVIK_DIALOG_FROM_LIBDIR) relative to the directory of the library's
// real file, which holds for the installed tree and the build tree alike, and
// lets an installed tree move.

#include <limits.h>

#include "platform/linux/dialog_program.h"

namespace {

char gProgram[PATH_MAX];  // empty while unknown

// Runs as the library is loaded, by the loader at start-up or by dlopen. The
// name the library was loaded by may be relative (dlopen("./libtrovik.so.1"),
// a relative LD_LIBRARY_PATH entry), and means what it means only now: the
// host may change its working directory later. It may also be a symbolic link
// from another directory. So it is resolved to the real file here, once.
__attribute__((constructor)) void FindProgram() {
  if (!trovik::ProgramBesideOwnFile(TROVIK_DIALOG_FROM_LIBDIR, gProgram, sizeof gProgram)) {
    gProgram[0] = '\0';
  }
}

}  // namespace

const char *trovik::DialogProgram() { return gProgram[0] != '\0' ? gProgram : nullptr; }
