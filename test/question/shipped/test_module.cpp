// Loaded into programs by the dialog tests: as a GTK module (GTK_MODULES), a
// preloaded library (LD_PRELOAD), or a library named by any other variable a
// program might load from. When loaded it
//   - with TROVIK_MODULE_MARKS=DIR, leaves DIR/<pid> naming the program it
//     was loaded into, so a test sees who loaded it;
//   - with TROVIK_MODULE_FORKS set, in trovik-dialog, starts a child that
//     stays in the program's process group until it is killed, as a helper
//     the dialog might start.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool InTheDialog(const char *program) {
  const char *slash = strrchr(program, '/');
  return strcmp(slash != nullptr ? slash + 1 : program, "trovik-dialog") == 0;
}

__attribute__((constructor)) void Loaded() {
  char program[PATH_MAX] = {};
  if (readlink("/proc/self/exe", program, sizeof program - 1) < 0) return;
  if (const char *marks = getenv("TROVIK_MODULE_MARKS")) {
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%d", marks, static_cast<int>(getpid()));
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (write(fd, program, strlen(program)) < 0) {
      }
      close(fd);
    }
  }
  if (getenv("TROVIK_MODULE_FORKS") != nullptr && InTheDialog(program) && fork() == 0) {
    for (;;) pause();
  }
}

}  // namespace

// What GTK calls in a module it loads.
extern "C" __attribute__((visibility("default"))) void gtk_module_init(int *, char ***) {}
