// The child that asks on a pseudo-terminal, and the test's end of it.

#include "test/platform/pty_question.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/posix/answer.h"
#include "test/platform/wrapped_libc.h"

namespace {

const int kWaitMs = 30 * 1000;  // for anything to happen before a test gives up

// Written from a signal handler, where volatile sig_atomic_t is the type the language guarantees.
// The fork gives the child its own copy, so the parent learns the count only through the report.
volatile sig_atomic_t g_host_handler_runs = 0;

// Collects the entries of a /proc directory that are named by number, skipping "." and "..". A
// directory that can't be opened gives an empty list.
std::vector<int> Descriptors(const std::string &directory) {
  std::vector<int> fds;
  DIR *dir = opendir(directory.c_str());
  if (dir == nullptr) return fds;
  for (dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = atoi(entry->d_name);
    // opendir holds a descriptor of its own, which shows up in /proc/self/fd while that is being
    // listed; it belongs to the listing, not to the state being compared.
    if (fd != dirfd(dir)) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

// The monotonic clock keeps deadlines right when the system's time is set during a test.
long MillisecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The child: a session of its own with the pty as its controlling terminal,
// set up as the host would be, then one question.
[[noreturn]] void RunChild(const trovik_test::QuestionOptions &options, const char *slave_name,
                           int go, int report) {
  // Must come before the open: only a session leader without a controlling terminal can gain one
  // by opening it.
  setsid();
  int tty = open(slave_name, O_RDWR);  // a session leader's first terminal is its own
  if (tty < 0) _exit(120);
  setenv("LC_ALL", "C.UTF-8", 1);
  if (options.setup != nullptr) options.setup(tty);
  close(tty);
  char byte = 0;
  if (write(report, &byte, 1) != 1 || read(go, &byte, 1) != 1) _exit(121);  // ready; asks
  close(go);
  // Taken once `go` and `tty` are closed, so that a difference from the second listing comes from
  // the question alone. `report` is open in both.
  std::vector<int> before = Descriptors("/proc/self/fd");
  trovik_test::SetPartialWrites(options.partial_writes);
  // Watching begins after the first listing and stops before the second, which keeps the vectors
  // built by Descriptors out of the watched stretch.
  trovik_test::WatchAllocations(options.fail_allocation);
  trovik::Answer second = trovik::Answer::kCannotAsk;
  std::thread other;
  if (options.two_threads) {
    other = std::thread([&] { second = trovik::AskOnTerminal(options.text, options.caption); });
  }
  trovik::Answer answer = trovik::AskOnTerminal(options.text, options.caption);
  // `second` is written by the other thread and may be read only after the join.
  if (other.joinable()) other.join();
  trovik_test::StopWatching();
  trovik_test::SetPartialWrites(false);
  trovik_test::QuestionReport result;
  result.answer = answer;
  result.second_answer = second;
  result.allocations = trovik_test::AllocationPoints();
  result.outstanding = trovik_test::BlocksOutstanding();
  result.same_descriptors = Descriptors("/proc/self/fd") == before;
  result.host_handler_runs = g_host_handler_runs;
  // The raw bytes suffice as a format: both ends are the same program, split by fork, and the
  // struct holds no pointers.
  bool written = write(report, &result, sizeof result) == sizeof result;
  // _exit skips the exit handlers and the stdio buffers that the fork copied from the test
  // process.
  _exit(written ? 0 : 122);
}

}  // namespace

void trovik_test::CountHostHandlerRun() { g_host_handler_runs = g_host_handler_runs + 1; }

trovik_test::PtyQuestion::PtyQuestion(const QuestionOptions &options) {
  char slave_name[256];
  int go[2];
  int report[2];
  if (openpty(&master_, &slave_, slave_name, nullptr, nullptr) != 0 || pipe(go) != 0 ||
      pipe(report) != 0) {
    perror("pty question");
    abort();
  }
  pid_ = fork();
  if (pid_ == 0) {
    // A copy of the master left open here would keep the terminal alive after HangUp closes the
    // parent's.
    close(master_);
    close(slave_);
    close(go[1]);
    close(report[0]);
    RunChild(options, slave_name, go[0], report[1]);
  }
  close(go[0]);
  // With this copy closed the child holds the only write end, so its death, even without a report,
  // shows as end of file on `report_`.
  close(report[1]);
  go_ = go[1];
  report_ = report[0];
  char ready;
  if (read(report_, &ready, 1) != 1) abort();  // set up as a host, not asking yet
}

trovik_test::PtyQuestion::~PtyQuestion() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  const int fds[] = {master_, slave_, go_, report_};
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

void trovik_test::PtyQuestion::Ask() {
  const char byte = 1;
  if (write(go_, &byte, 1) != 1) abort();
}

void trovik_test::PtyQuestion::Type(const std::string &keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) abort();
}

void trovik_test::PtyQuestion::ReadScreen(int timeout_ms) {
  if (master_ < 0) return;
  pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) != 1) return;
  char chunk[4096];
  ssize_t got = read(master_, chunk, sizeof chunk);
  if (got > 0) screen_.append(chunk, static_cast<size_t>(got));
}

// Searches everything shown since the start, so text that appeared earlier matches at once. To
// wait for a repeat, include what precedes it, as in prompt, echoed line, prompt.
bool trovik_test::PtyQuestion::WaitFor(const std::string &expected) {
  long deadline = MillisecondsNow() + kWaitMs;
  while (screen_.find(expected) == std::string::npos) {
    if (Ended()) {  // the question is over: what it showed is all there is
      ReadScreen(0);
      return screen_.find(expected) != std::string::npos;
    }
    if (MillisecondsNow() > deadline) return false;
    ReadScreen(20);
  }
  return true;
}

// Where the kernel has each thread sleeping, from /proc.
bool trovik_test::PtyQuestion::WaitUntilThreadsSleepIn(const std::string &where, int count) {
  std::string tasks = "/proc/" + std::to_string(pid_) + "/task/";
  long deadline = MillisecondsNow() + kWaitMs;
  while (MillisecondsNow() < deadline) {
    int sleeping = 0;
    for (int task : Descriptors(tasks)) {  // the directory's entries are numbers here too
      std::ifstream wchan(tasks + std::to_string(task) + "/wchan");
      std::string at;
      if (wchan >> at && at.find(where) != std::string::npos) ++sleeping;
    }
    if (sleeping >= count) return true;
    if (Ended()) return false;
    ReadScreen(5);
  }
  return false;
}

// Pending signals are in /proc's status as hexadecimal masks, bit n-1 for n.
bool trovik_test::PtyQuestion::WaitUntilSignalTaken(int signal) {
  std::string status = "/proc/" + std::to_string(pid_) + "/status";
  // SIGALRM, 14 on Linux, is bit 13: mask 0x2000.
  unsigned long long bit = 1ULL << (signal - 1);
  long deadline = MillisecondsNow() + kWaitMs;
  while (MillisecondsNow() < deadline) {
    std::ifstream fields(status);
    std::string field;
    bool pending = false;
    while (fields >> field) {
      // SigPnd is the thread's own mask and ShdPnd the process's; a signal sent with kill waits in
      // the latter.
      if (field != "SigPnd:" && field != "ShdPnd:") continue;
      unsigned long long mask = 0;
      fields >> std::hex >> mask >> std::dec;
      pending = pending || (mask & bit) != 0;
    }
    if (!pending) return true;
    ReadScreen(1);
  }
  return false;
}

// Poll reports a closed write end as well as data, and takes nothing from the pipe, so Finish can
// still read the report.
bool trovik_test::PtyQuestion::Ended() {
  pollfd ended = {report_, POLLIN, 0};
  return poll(&ended, 1, 0) == 1;
}

void trovik_test::PtyQuestion::Signal(int signal) { kill(pid_, signal); }

void trovik_test::PtyQuestion::HangUp() {
  ReadScreen(0);
  close(master_);
  master_ = -1;
}

bool trovik_test::PtyQuestion::Finish(QuestionReport *report) {
  long deadline = MillisecondsNow() + kWaitMs;
  pollfd ready = {report_, POLLIN, 0};
  bool ended = false;
  while (!(ended = poll(&ready, 1, 0) == 1) && MillisecondsNow() < deadline) ReadScreen(20);
  bool reported = ended && read(report_, report, sizeof *report) == sizeof *report;
  if (!reported) kill(pid_, SIGKILL);  // it hangs, or has ended already
  waitpid(pid_, &status_, 0);
  // The process is reaped and its number may be reused; -1 stops the destructor from signalling
  // it.
  pid_ = -1;
  // Output can remain in the terminal after the child ends; each pass takes up to 4096 bytes and
  // returns at once when there is none.
  for (int drained = 0; drained < 16; ++drained) ReadScreen(0);
  return reported;
}

termios trovik_test::PtyQuestion::Mode() const {
  termios mode = {};
  tcgetattr(slave_, &mode);
  return mode;
}

std::vector<int> trovik_test::PtyQuestion::ChildDescriptors() const {
  return Descriptors("/proc/" + std::to_string(pid_) + "/fd");
}

// The flags in fdinfo are octal: 02100002 on x86 contains 02000000, O_CLOEXEC. A descriptor that
// is no longer open gives false.
bool trovik_test::PtyQuestion::ChildDescriptorClosesOnExec(int fd) const {
  std::ifstream info("/proc/" + std::to_string(pid_) + "/fdinfo/" + std::to_string(fd));
  std::string field;
  while (info >> field) {
    if (field == "flags:") {
      unsigned long flags = 0;
      info >> std::oct >> flags;
      return (flags & O_CLOEXEC) != 0;
    }
  }
  return false;
}
