// A question put by AskOnTerminal in a child process whose controlling
// terminal is a fresh pseudo-terminal, typed at and read by the test from the
// other end: the platform's terminal code exactly as a host runs it, with no
// seam in the library.

#ifndef TROVIK_TEST_PLATFORM_PTY_QUESTION_H
#define TROVIK_TEST_PLATFORM_PTY_QUESTION_H

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/posix/answer.h"

namespace trovik_test {

// How the child sets itself up as a host before the question, with the
// terminal open as `tty`: the mode it leaves the terminal in, its signal
// dispositions. Runs in the child.
using HostSetup = void (*)(int tty);

struct QuestionOptions {
  const char *text;     // Windows-1251
  const char *caption;  // Windows-1251
  HostSetup setup = nullptr;
  long fail_allocation = -1;  // see WatchAllocations
  bool partial_writes = false;
  bool two_threads = false;  // two threads of the host ask at once
};

// What the child saw of its own question.
struct QuestionReport {
  trovik::Answer answer = trovik::Answer::kCannotAsk;
  trovik::Answer second_answer = trovik::Answer::kCannotAsk;  // the other thread's
  long allocations = 0;                                       // allocation points passed
  long outstanding = 0;                                       // blocks left allocated
  bool same_descriptors = false;  // the same descriptors open after as before
  int host_handler_runs = 0;      // of the handler HostSetup installed, if any
};

class PtyQuestion {
 public:
  // Starts the child; it asks once Ask() is called, so that a test may type
  // ahead first.
  explicit PtyQuestion(const QuestionOptions &options);
  ~PtyQuestion();
  PtyQuestion(const PtyQuestion &) = delete;
  PtyQuestion &operator=(const PtyQuestion &) = delete;

  void Ask();
  void Type(const std::string &keys);
  // Waits until the terminal has shown `expected`; false if it never does.
  bool WaitFor(const std::string &expected);
  // Waits until `count` of the child's threads sleep in the kernel at a
  // place whose name holds `where` ("poll", "futex"); false if they never do.
  bool WaitUntilThreadsSleepIn(const std::string &where, int count);
  // Waits until the child has taken `signal`: it is no longer pending.
  bool WaitUntilSignalTaken(int signal);
  void Signal(int signal);
  void HangUp();  // closes the test's end of the terminal

  // Waits for the child to end; false if it ended without a report, killed
  // by a signal for instance (see status()).
  bool Finish(QuestionReport *report);

  const std::string &screen() const { return screen_; }
  int status() const { return status_; }
  pid_t pid() const { return pid_; }
  termios Mode() const;  // the terminal's mode now
  // The child's descriptors now, by number, read from /proc.
  std::vector<int> ChildDescriptors() const;
  bool ChildDescriptorClosesOnExec(int fd) const;

 private:
  void ReadScreen(int timeout_ms);
  bool Ended();  // the child has reported, or is gone

  int master_ = -1;
  int slave_ = -1;   // kept open here to read the terminal's mode
  int go_ = -1;      // write end: one byte lets the child ask
  int report_ = -1;  // read end of the child's report
  pid_t pid_ = -1;
  int status_ = 0;
  std::string screen_;
};

// Called by a HostSetup's signal handler, counted in the report.
void CountHostHandlerRun();

}  // namespace trovik_test

#endif  // TROVIK_TEST_PLATFORM_PTY_QUESTION_H
