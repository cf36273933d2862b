// Where the library finds trovik-dialog. Never from the environment, nor
// from argv[0], which whoever starts the host chooses.

#ifndef TROVIK_PLATFORM_POSIX_DIALOG_PROGRAM_H
#define TROVIK_PLATFORM_POSIX_DIALOG_PROGRAM_H

namespace trovik {

// The program's absolute path, or null when it cannot be known. The shared
// library has it relative to its own real file (dialog_program_shared.cpp),
// the static library at the configured install path
// (dialog_program_static.cpp).
const char *DialogProgram();

}  // namespace trovik

#endif  // TROVIK_PLATFORM_POSIX_DIALOG_PROGRAM_H
