// The child process of a question test, and the test's end of its report.

#include "test/question/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace trovik::test::question {

// Monotonic, so a change of the wall clock cannot shorten or stretch a wait; 2 s and 345678901 ns
// give 2345.
long MillisecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

std::bitset<1024> OpenDescriptors() {
  std::bitset<1024> open;
  // F_GETFD fails on a number that is not open; descriptors from 1024 up go unseen.
  for (int fd = 0; fd < static_cast<int>(open.size()); ++fd) open[fd] = fcntl(fd, F_GETFD) != -1;
  return open;
}

Child::Child(const std::function<void(int report)> &run) {
  int report[2];
  if (pipe(report) != 0) abort();
  pid_ = fork();
  if (pid_ < 0) abort();
  if (pid_ == 0) {
    close(report[0]);
    run(report[1]);
    _exit(125);  // `run` returned without a report
  }
  // While the test held a write end, a child's death would not show as end of file.
  close(report[1]);
  report_ = report[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(report_);
}

bool Child::Read(void *bytes, size_t size) {
  return read(report_, bytes, size) == static_cast<ssize_t>(size);
}

bool Child::Ended() const {
  pollfd ended = {report_, POLLIN, 0};
  // A hangup counts too: poll gives POLLHUP unasked.
  return poll(&ended, 1, 0) == 1;
}

bool Child::Finish(void *report, size_t size, const std::function<void()> &meanwhile) {
  long deadline = MillisecondsNow() + kWaitMs;
  pollfd ready = {report_, POLLIN, 0};
  bool ended = false;
  // With `meanwhile` the poll returns at once, so `meanwhile` sets the pace.
  while (!(ended = poll(&ready, 1, meanwhile ? 0 : 20) == 1) && MillisecondsNow() < deadline) {
    if (meanwhile) meanwhile();
  }
  bool reported = ended && Read(report, size);
  // A child already dead but unreaped keeps its own status, such as 125.
  if (!reported) kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  // Keeps the destructor from signalling a reaped pid, which may be reused.
  pid_ = -1;
  return reported;
}

void ExitReporting(int report, const void *bytes, size_t size) {
  bool written = write(report, bytes, size) == static_cast<ssize_t>(size);
  _exit(written ? 0 : 122);
}

}  // namespace trovik::test::question
