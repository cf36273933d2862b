// The static library's rule: the configured install path. Linked into an
// executable or a plug-in, the library's file is theirs, and says nothing of
// where the library was installed.

#include "platform/posix/dialog_program.h"

const char *trovik::DialogProgram() { return TROVIK_DIALOG_INSTALLED; }
