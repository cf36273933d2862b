// Preloaded into a host (LD_PRELOAD) by the terminal tests, so that a test
// knows when the question waits for the terminal: with
// TROVIK_WAIT_REPORTS=FILE, each ppoll without a bound appends 'T' to FILE as
// it begins and 't' once it returns. Begun with the signals the wait takes
// still blocked, so a test that acts on the report acts on the wait itself.

#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // RTLD_NEXT
#endif

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace {

using Ppoll = int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *);

// Opened at load, before the question: a descriptor of its own would show.
int OpenReports() {
  const char *path = getenv("TROVIK_WAIT_REPORTS");
  return path == nullptr ? -1 : open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

const int gReports = OpenReports();

// The caller's errno is kept, as it tells why the wait ended.
void Report(char byte) {
  if (gReports < 0) return;
  int saved = errno;
  if (write(gReports, &byte, 1) != 1) abort();
  errno = saved;
}

}  // namespace

extern "C" int ppoll(pollfd *fds, nfds_t count, const timespec *timeout, const sigset_t *mask) {
  static const auto real = reinterpret_cast<Ppoll>(dlsym(RTLD_NEXT, "ppoll"));
  if (timeout != nullptr) return real(fds, count, timeout, mask);
  Report('T');
  int ready = real(fds, count, timeout, mask);
  Report('t');
  return ready;
}
