// Link-time wrappers of the C library for the platform's tests; see
// wrapped_libc.h. The real functions are reached through __real_*.

#include "test/question/wrapped_libc.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker's --wrap gives
extern "C" {
// Interposes on a set of C library calls so a test can make them fail, count them or report them,
// then passes the call on to the real function. The setters store atomics that the wrappers read,
// and the getters return the counts. Allocation points, write counts, pipe ends and spawns are
// recorded only between WatchAllocations and StopWatching, while partial writes and wait reports
// work outside a watch too. Wrappers that can block announce the wait on a descriptor before and
// after the real call.
void *__real_malloc(size_t size);
void __real_free(void *block);
iconv_t __real_iconv_open(const char *to, const char *from);
locale_t __real_newlocale(int mask, const char *name, locale_t base);
int __real_pipe2(int fds[2], int flags);
ssize_t __real_write(int fd, const void *bytes, size_t size);
int __real_close(int fd);
int __real_ppoll(pollfd *fds, nfds_t count, const timespec *timeout, const sigset_t *mask);
int __real_flock(int fd, int operation);
int __real_pthread_mutex_lock(pthread_mutex_t *mutex);
int __real_posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                       const posix_spawnattr_t *attributes, char *const argv[], char *const envp[]);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Atomic: a test may ask from two threads at once.
std::atomic<bool> gWatching{false};
std::atomic<long> gFailAt{-1};
std::atomic<long> gPoints{0};
std::atomic<long> gOutstanding{0};
std::atomic<bool> gPartialWrites{false};
// Counts only the calls seen by partial-write mode and decides which are interrupted; it is
// separate from the count that Writes() returns.
std::atomic<long> gWrites{0};
std::atomic<long> gWatchedWrites{0};
std::atomic<long> gFailWritesAfter{-1};
std::atomic<long> gSpawns{0};
// The descriptors pipe2 made while watched, and how many of them a program
// started meanwhile could have inherited.
std::atomic<int> gPipeEnds[2] = {-1, -1};
std::atomic<long> gInheritableAtSpawn{0};
std::atomic<int> gSignalAtClose{0};
std::atomic<int> gWaitReports{-1};

// Kept without allocating: the copy must not count as the platform's.
const int kSpawnArguments = 3;
char gSpawnArguments[kSpawnArguments][256];

void RecordSpawnArguments(char *const argv[]) {
  bool ended = false;
  for (int i = 0; i < kSpawnArguments; ++i) {
    // Chosen before `ended` is updated, so the null itself is kept as "(null)" and later slots
    // become empty without reading argv past its terminator: {"a", null} gives "a", "(null)", "".
    const char *argument = ended ? "" : argv[i] == nullptr ? "(null)" : argv[i];
    ended = ended || argv[i] == nullptr;
    snprintf(gSpawnArguments[i], sizeof gSpawnArguments[i], "%s", argument);
  }
}

// Past the wrapped write: a report is neither counted nor made to fail. The
// caller's errno is kept, as it tells why the wait ended.
void ReportWait(trovik::test::question::WaitPlace place, bool begins) {
  // Read once, so that a change from another thread cannot fall between the check and the write.
  int fd = gWaitReports;
  if (fd < 0) return;
  int saved = errno;
  char byte = static_cast<char>(place);
  // Shifts the letter to lower case: 'T' (84) - 65 + 97 is 116, 't'.
  if (!begins) byte = static_cast<char>(byte - 'A' + 'a');
  if (__real_write(fd, &byte, 1) != 1) abort();
  errno = saved;
}

// Counts a point; true when this one is to fail.
bool Fails() {
  if (!gWatching) return false;
  // The old count is the point's number: with gFailAt 2, points 0 and 1 pass and the third call
  // fails. Later points pass again, and -1 matches none.
  return gPoints++ == gFailAt;
}

}  // namespace

namespace trovik::test::question {

// Resets the counts of the previous watch. The write limit, partial writes, pending signal, report
// descriptor and recorded arguments keep their values.
void WatchAllocations(long failAt) {
  gFailAt = failAt;
  gPoints = 0;
  gOutstanding = 0;
  gWatchedWrites = 0;
  gSpawns = 0;
  gPipeEnds[0] = gPipeEnds[1] = -1;
  gInheritableAtSpawn = 0;
  // Set last, so that a thread already calling the wrappers counts nothing until the counters are
  // reset.
  gWatching = true;
}

void StopWatching() { gWatching = false; }

long AllocationPoints() { return gPoints; }

long BlocksOutstanding() { return gOutstanding; }

long Writes() { return gWatchedWrites; }

long Spawns() { return gSpawns; }

// `index` must be 0 to 2. The text lies in a shared buffer that the next watched spawn overwrites.
const char *SpawnArgument(int index) { return gSpawnArguments[index]; }

long InheritablePipeEndsAtSpawn() { return gInheritableAtSpawn; }

void SetPartialWrites(bool on) {
  gPartialWrites = on;
  gWrites = 0;
}

void FailWritesAfter(long writes) { gFailWritesAfter = writes; }

void SignalAtNextClose(int signal) { gSignalAtClose = signal; }

void ReportWaitsOn(int fd) { gWaitReports = fd; }

}  // namespace trovik::test::question

// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker's --wrap gives
extern "C" {

void *__wrap_malloc(size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *block = __real_malloc(size);
  if (block != nullptr && gWatching) {
    ++gOutstanding;
    memset(block, 0xA5, size);
  }
  return block;
}

void __wrap_free(void *block) {
  if (block != nullptr && gWatching) --gOutstanding;
  __real_free(block);
}

iconv_t __wrap_iconv_open(const char *to, const char *from) {
  if (Fails()) {
    errno = ENOMEM;
    return reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's failure
  }
  return __real_iconv_open(to, from);
}

locale_t __wrap_newlocale(int mask, const char *name, locale_t base) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_newlocale(mask, name, base);
}

int __wrap_pipe2(int fds[2], int flags) {
  if (Fails()) {
    errno = EMFILE;
    return -1;
  }
  int made = __real_pipe2(fds, flags);
  if (made == 0 && gWatching) {
    gPipeEnds[0] = fds[0];
    gPipeEnds[1] = fds[1];
  }
  return made;
}

ssize_t __wrap_write(int fd, const void *bytes, size_t size) {
  // The increment comes first, so failed writes count too. With a limit of 2, the third write
  // fails. The last test is needed because any count exceeds -1.
  if (gWatching && ++gWatchedWrites > gFailWritesAfter && gFailWritesAfter >= 0) {
    errno = EIO;
    return -1;
  }
  if (gPartialWrites && size > 0) {
    // Even calls are interrupted and odd ones write one byte, so a caller that retries needs six
    // calls to write three bytes.
    if (gWrites++ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    size = 1;
  }
  return __real_write(fd, bytes, size);
}

int __wrap_close(int fd) {
  // The exchange takes the signal and clears it in one step, so only one close sends it; a close
  // outside a watch leaves it for later.
  int signal = gWatching ? gSignalAtClose.exchange(0) : 0;
  if (signal != 0) pthread_kill(pthread_self(), signal);
  return __real_close(fd);
}

int __wrap_ppoll(pollfd *fds, nfds_t count, const timespec *timeout, const sigset_t *mask) {
  using trovik::test::question::WaitPlace;
  if (timeout != nullptr) return __real_ppoll(fds, count, timeout, mask);
  ReportWait(WaitPlace::kTerminal, true);
  int ready = __real_ppoll(fds, count, timeout, mask);
  ReportWait(WaitPlace::kTerminal, false);
  return ready;
}

int __wrap_flock(int fd, int operation) {
  using trovik::test::question::WaitPlace;
  // Only a blocking exclusive request is reported; shared locks, unlocks and LOCK_NB requests go
  // straight through.
  if ((operation & LOCK_EX) == 0 || (operation & LOCK_NB) != 0) return __real_flock(fd, operation);
  ReportWait(WaitPlace::kProcessesTurn, true);
  int locked = __real_flock(fd, operation);
  ReportWait(WaitPlace::kProcessesTurn, false);
  return locked;
}

// Only a mutex another thread holds is a wait.
int __wrap_pthread_mutex_lock(pthread_mutex_t *mutex) {
  using trovik::test::question::WaitPlace;
  // A free mutex is taken here without a report. Any other result goes on to the real lock, whose
  // return value the caller gets.
  if (pthread_mutex_trylock(mutex) == 0) return 0;
  ReportWait(WaitPlace::kThreadsTurn, true);
  int locked = __real_pthread_mutex_lock(mutex);
  ReportWait(WaitPlace::kThreadsTurn, false);
  return locked;
}

int __wrap_posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                       const posix_spawnattr_t *attributes, char *const argv[],
                       char *const envp[]) {
  if (gWatching) {
    ++gSpawns;
    RecordSpawnArguments(argv);
    for (const std::atomic<int> &end : gPipeEnds) {
      // An unset end (-1) is treated as close-on-exec, and one already closed makes fcntl return
      // -1, so neither is counted. Two open inheritable ends add 2 at each spawn.
      int flags = end >= 0 ? fcntl(end, F_GETFD) : FD_CLOEXEC;
      if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ++gInheritableAtSpawn;
    }
  }
  return __real_posix_spawn(pid, path, actions, attributes, argv, envp);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)
