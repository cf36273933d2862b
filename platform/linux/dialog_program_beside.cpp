// The program found from the real file that holds this code: the shared
// library itself, or the executable or plug-in a static library was linked
// into.

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/linux/dialog_program.h"

bool trovik::ProgramBesideOwnFile(const char *relative, char *program, size_t size) {
  Dl_info info;
  char file[PATH_MAX];
  if (dladdr(reinterpret_cast<void *>(&ProgramBesideOwnFile), &info) == 0 ||
      info.dli_fname == nullptr || realpath(info.dli_fname, file) == nullptr) {
    return false;
  }
  const char *slash = strrchr(file, '/');
  int directory = static_cast<int>(slash - file);
  return static_cast<size_t>(snprintf(program, size, "%.*s/%s", directory, file, relative)) < size;
}
