// The question as a desktop dialog, put by trovik-dialog, a program shipped
// with the library and started for each question, as ssh-askpass serves ssh.
// Nothing of the host runs outside it: the program is started with
// posix_spawn (no copy of the host's threads, locks or exit handlers), with
// default signal dispositions, an empty signal mask, /dev/null as its
// standard streams and no descriptor of the host's but its end of the answer
// pipe. The answer comes through that pipe, never from an exit status, which
// a host that reaps or ignores children would take from us.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/answer.h"
#include "platform/posix/dialog/protocol.h"

namespace {

using trovik::dialog::kAnswerFd;

// How long the program may take to reach the display before the library
// gives up on it: a frozen server or a dead ssh tunnel accepts and never
// answers.
const int kConnectMilliseconds = 5000;

bool IsSet(const char *name) {
  const char *value = getenv(name);
  return value != nullptr && *value != '\0';
}

bool DisplayReachable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

// The program's path: relative to this library's own file in a shared
// library (TROVIK_DIALOG_FROM_LIBDIR, fixed at configure time, holds for the
// installed tree and the build tree alike), the configured install path where
// the library is linked into the executable. Never taken from the
// environment, nor from argv[0], which whoever starts the host chooses.
bool DialogPath(char *path, size_t size) {
  Dl_info info;
  link_map *map = nullptr;
  if (dladdr1(reinterpret_cast<void *>(&DialogPath), &info, reinterpret_cast<void **>(&map),
              RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    return false;
  }
  if (map->l_name[0] == '\0') {
    return static_cast<size_t>(snprintf(path, size, "%s", TROVIK_DIALOG_INSTALLED)) < size;
  }
  // A relative name would be read against a working directory that may
  // have changed since the library was loaded.
  const char *slash = strrchr(map->l_name, '/');
  if (map->l_name[0] != '/' || slash == nullptr) return false;
  int directory = static_cast<int>(slash - map->l_name);
  return static_cast<size_t>(snprintf(path, size, "%.*s/%s", directory, map->l_name,
                                      TROVIK_DIALOG_FROM_LIBDIR)) < size;
}

// Standard streams on /dev/null, the pipe's write end as descriptor 3, every
// other descriptor closed, whether or not the host marked it close-on-exec.
bool PrepareDescriptors(posix_spawn_file_actions_t *actions, int answerFd) {
  return posix_spawn_file_actions_adddup2(actions, answerFd, kAnswerFd) == 0 &&
         posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_adddup2(actions, 1, 2) == 0 &&
         posix_spawn_file_actions_addclosefrom_np(actions, kAnswerFd + 1) == 0;
}

// Default dispositions for every signal and an empty mask, whatever the host
// ignores or blocks (SIGCHLD ignored would break SDL's own wait for its
// child); a process group of its own, so that the library can end the
// program with all it started.
bool PrepareAttributes(posix_spawnattr_t *attributes) {
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  return posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETPGROUP) == 0 &&
         posix_spawnattr_setsigdefault(attributes, &all) == 0 &&
         posix_spawnattr_setsigmask(attributes, &none) == 0 &&
         posix_spawnattr_setpgroup(attributes, 0) == 0;
}

// Starts the program with the write end of the answer pipe; its pid, or -1.
pid_t StartDialog(const char *path, int answerFd, const char *text, const char *caption) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // posix_spawn takes non-const strings for historical reasons; it only reads.
  char *argv[] = {const_cast<char *>(path), const_cast<char *>(caption), const_cast<char *>(text),
                  nullptr};
  pid_t pid = -1;
  if (!PrepareDescriptors(&actions, answerFd) || !PrepareAttributes(&attributes) ||
      posix_spawn(&pid, path, &actions, &attributes, argv, environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int MillisecondsSince(const timespec &start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                          (now.tv_nsec - start.tv_nsec) / 1000000);
}

// What the program reported next: a byte of its own, or one of these.
const int kEnded = -1;
const int kTimedOut = -2;

// Waits for the next report, at most `limit` milliseconds (-1: no limit).
// Signals the host catches do not cut the wait short.
int NextReport(int fd, int limit) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int left = limit < 0 ? -1 : limit - MillisecondsSince(start);
    if (limit >= 0 && left < 0) left = 0;
    pollfd ready = {fd, POLLIN, 0};
    int n = poll(&ready, 1, left);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return kTimedOut;
    if (n < 0) return kEnded;
    unsigned char report;
    ssize_t got = read(fd, &report, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? report : kEnded;
  }
}

// Our own child only; a host that ignores SIGCHLD has it reaped by the
// kernel (ECHILD), one that reaps every child may have taken it already.
void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

trovik::Answer AnswerFrom(int fd, pid_t pid) {
  int connected = NextReport(fd, kConnectMilliseconds);
  if (connected == kTimedOut) {
    // The pipe has not ended, so a process of the group still holds it: the
    // group exists and is still ours to end.
    kill(-pid, SIGKILL);
    return trovik::Answer::kCannotAsk;
  }
  // No display, or no locale to draw in.
  if (connected != trovik::dialog::kReady) return trovik::Answer::kCannotAsk;
  switch (NextReport(fd, -1)) {
    case trovik::dialog::kYes:
      return trovik::Answer::kYes;
    case trovik::dialog::kNo:
      return trovik::Answer::kNo;
    default:  // the window or the display went away unanswered
      return trovik::Answer::kCannotAsk;
  }
}

}  // namespace

trovik::Answer trovik::AskOnDesktop(const char *text, const char *caption) {
  if (!DisplayReachable()) return Answer::kCannotAsk;
  char path[PATH_MAX];
  if (!DialogPath(path, sizeof path)) return Answer::kCannotAsk;
  Recoded utf8Text(text, kWindows1251, "UTF-8");
  Recoded utf8Caption(caption, kWindows1251, "UTF-8");
  if (utf8Text.get() == nullptr || utf8Caption.get() == nullptr) return Answer::kCannotAsk;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Answer::kCannotAsk;
  pid_t pid = StartDialog(path, pipeFds[1], utf8Text.get(), utf8Caption.get());
  close(pipeFds[1]);  // the program's end: its closing is our end of input
  Answer answer = pid < 0 ? Answer::kCannotAsk : AnswerFrom(pipeFds[0], pid);
  close(pipeFds[0]);
  if (pid >= 0) Reap(pid);
  return answer;
}
