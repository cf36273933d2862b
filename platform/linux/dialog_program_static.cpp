// The static library's rule: linked into an executable or a plug-in, the
// library's file is theirs. The program is looked for where an installed
// tree puts it relative to that file's real directory, as from bin/ for an
// executable (TROVIK_DIALOG_FROM_BINDIR) and from lib/ for a plug-in
// (TROVIK_DIALOG_FROM_LIBDIR), so that a moved tree still finds it; then at
// the configured install path.

#include <limits.h>
#include <unistd.h>

#include "platform/linux/dialog_program.h"

namespace {

const char *const kFromOwnDirectory[] = {TROVIK_DIALOG_FROM_BINDIR, TROVIK_DIALOG_FROM_LIBDIR};
char gBeside[PATH_MAX];
const char *gProgram = TROVIK_DIALOG_INSTALLED;

// Runs as the executable starts or the plug-in is loaded, while a relative
// name it was loaded by still means what it meant (dialog_program_shared.cpp).
__attribute__((constructor)) void FindProgram() {
  for (const char *relative : kFromOwnDirectory) {
    if (trovik::ProgramBesideOwnFile(relative, gBeside, sizeof gBeside) &&
        access(gBeside, X_OK) == 0) {
      gProgram = gBeside;
      return;
    }
  }
}

}  // namespace

const char *trovik::DialogProgram() { return gProgram; }
