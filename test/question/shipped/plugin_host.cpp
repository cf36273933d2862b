// A host that loads its code at run time, as programs with plug-ins do:
//   trovik_plugin_host [LIBRARY | --chdir=DIRECTORY]... PLUGIN
// opens each LIBRARY in turn with dlopen (a relative name as given, against
// the working directory of that moment) and changes directory where told,
// then opens PLUGIN and calls its trovik_plugin_ask, which puts the question.
// Reports "asking", then "value N" as the question host does, and its
// dialog programs' reports (dialog_reports.h).

#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dialog_reports.h"

namespace {

void *Open(const char *name) {
  void *handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) std::fprintf(stderr, "%s\n", dlerror());
  return handle;
}

}  // namespace

// The library's posix_spawn, found here before the C library's: the
// programs it starts, for their reports.
extern "C" int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                           const posix_spawnattr_t *attributes, char *const argv[],
                           char *const envp[]) {
  return SpawnNoted(pid, path, actions, attributes, argv, envp);
}

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [LIBRARY | --chdir=DIRECTORY]... PLUGIN\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc - 1; ++i) {
    if (std::strncmp(argv[i], "--chdir=", 8) == 0) {
      if (chdir(argv[i] + 8) != 0) return 1;
    } else if (Open(argv[i]) == nullptr) {
      return 1;
    }
  }
  void *plugin = Open(argv[argc - 1]);
  if (plugin == nullptr) return 1;
  using Ask = int (*)();
  Ask ask = reinterpret_cast<Ask>(dlsym(plugin, "trovik_plugin_ask"));
  if (ask == nullptr) return 1;
  std::printf("asking\n");
  std::fflush(stdout);
  std::printf("value %d\n", ask());
  return 0;
}
