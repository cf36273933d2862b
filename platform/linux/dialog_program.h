// Where the library finds trovik-dialog. Never from the environment, nor
// from argv[0], which whoever starts the host chooses.

#ifndef TROVIK_PLATFORM_LINUX_DIALOG_PROGRAM_H
#define TROVIK_PLATFORM_LINUX_DIALOG_PROGRAM_H

#include <stddef.h>

namespace trovik {

// The program's absolute path, or null when it cannot be known. The shared
// library has it relative to its own real file (dialog_program_shared.cpp),
// the static library relative to the real file it was linked into, else at
// the configured install path (dialog_program_static.cpp).
const char *DialogProgram();

// `relative` joined to the directory of the real file that holds this code,
// written into `program` (of `size` bytes); false where that file is unknown
// or the path too long.
bool ProgramBesideOwnFile(const char *relative, char *program, size_t size);

}  // namespace trovik

#endif  // TROVIK_PLATFORM_LINUX_DIALOG_PROGRAM_H
