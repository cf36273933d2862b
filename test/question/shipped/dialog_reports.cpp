// The reports a test host's library reads from its dialog programs, written
// to standard error (dialog_reports.h).

#include "dialog_reports.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Keeps the pids of programs started through SpawnNoted, so that the exported read can tell a
// program's report from other input. A one-byte read is matched by comparing its pipe with
// descriptor 3 of each noted program. The pid table and its counter are atomics shared by both
// paths.
const unsigned kKept = 16;  // programs a host starts, at most, in any test
std::atomic<pid_t> programs[kKept];
std::atomic<unsigned> started{0};

// The program, running, whose answer pipe (its descriptor 3) `fd` reads; 0
// for none.
pid_t DialogWritingTo(int fd) {
  struct stat pipe;
  if (fstat(fd, &pipe) != 0 || !S_ISFIFO(pipe.st_mode)) return 0;
  for (unsigned i = 0; i < std::min(started.load(), kKept); ++i) {
    struct stat end;
    std::string path = "/proc/" + std::to_string(programs[i].load()) + "/fd/3";
    // Both ends of a pipe show the same inode and device. The stat fails once the program has
    // ended, so it no longer matches.
    if (stat(path.c_str(), &end) == 0 && end.st_ino == pipe.st_ino && end.st_dev == pipe.st_dev) {
      return programs[i];
    }
  }
  return 0;
}

}  // namespace

int SpawnNoted(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
               const posix_spawnattr_t *attributes, char *const argv[], char *const envp[]) {
  using Spawn = int (*)(pid_t *, const char *, const posix_spawn_file_actions_t *,
                        const posix_spawnattr_t *, char *const[], char *const[]);
  static Spawn real = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
  int error = real(pid, path, actions, attributes, argv, envp);
  // The slots are reused in turn: a seventeenth start finds the counter at 16 and overwrites slot
  // 0.
  if (error == 0) programs[started++ % kKept] = *pid;
  return error;
}

ssize_t UnwatchedRead(int fd, void *buffer, size_t size) {
  using Read = ssize_t (*)(int, void *, size_t);
  // RTLD_NEXT skips the host's own read below, which would otherwise call itself endlessly.
  static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  return real(fd, buffer, size);
}

extern "C" ssize_t read(int fd, void *buffer, size_t size) {
  ssize_t got = UnwatchedRead(fd, buffer, size);
  // The lookup follows only a successful read, so a failed read's errno reaches the caller
  // untouched.
  pid_t program = got == 1 && size == 1 ? DialogWritingTo(fd) : 0;
  if (program != 0) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 12 s and 345678900 ns print as 12345.679.
    std::fprintf(stderr, "dialog %d report %c at %.3f\n", static_cast<int>(program),
                 *static_cast<char *>(buffer),
                 static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6);
  }
  return got;
}
