// A question put by AskOnTerminal in a child process whose controlling
// terminal is a fresh pseudo-terminal, typed at and read by the test from the
// other end: the platform's terminal code exactly as a host runs it, with no
// seam in the library.

#ifndef TROVIK_TEST_QUESTION_PTY_QUESTION_H
#define TROVIK_TEST_QUESTION_PTY_QUESTION_H

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/ask.h"
#include "test/question/child.h"
#include "test/question/same_mode.h"
#include "test/question/wrapped_libc.h"

namespace trovik::test::question {

// How the child sets itself up as a host before the question, with the
// terminal open as `tty`: the mode it leaves the terminal in, its signal
// dispositions. Runs in the child.
using HostSetup = void (*)(int tty);

struct QuestionOptions {
  const char *text;     // Windows-1251
  const char *caption;  // Windows-1251
  HostSetup setup = nullptr;
  long failAllocation = -1;   // see WatchAllocations
  long failWritesAfter = -1;  // see FailWritesAfter
  bool partialWrites = false;
  bool twoThreads = false;        // two threads of the host ask at once
  bool twoProcesses = false;      // two processes of its group ask at once, as in a pipeline
  int questions = 1;              // asked one after the other, on the same thread
  HostSetup between = nullptr;    // run between two questions
  bool firstOnAThread = false;    // the first question is put on a thread of its own
  int firstThreadBlocks = 0;      // a signal that thread blocks, if any
  void (*onTrigger)() = nullptr;  // run on another thread when the test calls Trigger()
  // The report waits until a host handler has recorded a signal's sender: one
  // that runs on another thread runs there after the question has ended.
  bool senderAwaited = false;
  int signalAtClose = 0;  // see SignalAtNextClose
};

// What the child saw of its own questions.
struct QuestionReport {
  trovik::Answer answer = trovik::Answer::kCannotAsk;
  // The other thread's (twoThreads), the other process's (twoProcesses), or
  // the second question's.
  trovik::Answer secondAnswer = trovik::Answer::kCannotAsk;
  long allocations = 0;          // allocation points passed
  long outstanding = 0;          // blocks left allocated
  bool sameDescriptors = false;  // after each question, the same descriptors open as before it
  bool sameActions = false;      // and the same action for every signal
  bool cancellable = false;      // and the thread as cancellable as the host left it
  int hostHandlerRuns = 0;       // of the handler HostSetup installed, if any
  // At each run of that handler: the terminal in the mode the host left, the
  // actions and descriptors as before the question.
  bool handlerFoundHostMode = false;
  bool handlerFoundHostActions = false;
  bool handlerFoundHostDescriptors = false;
  int nestedQuestions = 0;  // put by AskFromTheHandler()
  int nestedConsents = 0;
  // What the last RecordTheSender() found: the sender's pid and si_code, and
  // whether the handler ran on the thread that asked.
  pid_t sender = -1;
  int senderCode = 0;
  bool handlerOnTheAskingThread = false;
  int jumps = 0;           // questions left by JumpOut()
  bool cancelled = false;  // the firstOnAThread thread ended cancelled
};

// A wait of a host's thread, shared by the test and the child.
struct HostsWait;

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
  // Types Ctrl-S and waits until the terminal has taken it: output is held
  // from then on. The terminal takes typed keys in its own time, and a
  // question set up before would discard the key with the rest typed ahead.
  bool HoldOutput();
  // Waits until the terminal has shown `expected`; false if it never does.
  bool WaitFor(const std::string &expected);
  // Waits until `count` of the child's threads wait at `place`, as they
  // report it, one of them having begun since the last such wait returned:
  // so a wait after a signal or a key is the one the question went back to.
  // False if they never do.
  bool WaitUntilThreadsWaitAt(WaitPlace place, int count = 1);
  // Waits until the child has taken `signal`: it is no longer pending.
  bool WaitUntilSignalTaken(int signal);
  void Signal(int signal);
  // Sends `signal` to the thread in WaitAsAHostThread() once it waits in
  // the kernel, as the kernel counts the waiters it holds there: so the
  // signal lands inside the wait, never just before it. False if it never
  // waits.
  bool SignalTheHostsWaitingThread(int signal);
  // Lets WaitAsAHostThread() return.
  void EndTheHostsWait();
  // Whether a signal ended that wait instead (EINTR).
  bool HostsWaitCutShort() const;
  void HangUp();  // closes the test's end of the terminal
  // Runs options.onTrigger in the child; WaitUntilTriggered waits until it
  // has returned.
  void Trigger();
  bool WaitUntilTriggered();

  // Waits for the child to end; false if it ended without a report, killed
  // by a signal for instance (see status()).
  bool Finish(QuestionReport *report);

  const std::string &screen() const { return screen_; }
  int status() const { return child_->status(); }
  pid_t pid() const { return child_->pid(); }
  termios Mode() const;  // the terminal's mode now
  // Its mode as the host left it, before the question.
  const termios &HostMode() const { return hostMode_; }
  int Unread() const;  // bytes of whole lines typed and not read, as FIONREAD counts them
  // The child's descriptors now, by number, read from /proc.
  std::vector<int> ChildDescriptors() const;
  bool ChildDescriptorClosesOnExec(int fd) const;

 private:
  void ReadScreen(int timeoutMs);
  void TakeWaitReports();

  int master_ = -1;
  int slave_ = -1;                    // kept open here to read the terminal's mode
  int go_ = -1;                       // write end: one byte lets the child ask
  int trigger_ = -1;                  // write end: one byte runs onTrigger
  int triggered_ = -1;                // read end: one byte once it has run
  int waits_ = -1;                    // read end: see ReportWaitsOn
  std::map<WaitPlace, int> waiting_;  // threads now waiting at each place
  std::map<WaitPlace, int> begun_;    // waits begun since the last one waited for
  HostsWait *hostsWait_ = nullptr;    // shared with the child
  std::unique_ptr<Child> child_;
  termios hostMode_ = {};
  std::string screen_;
};

// Called by a HostSetup's signal handler, counted in the report with what
// the handler found.
void CountHostHandlerRun();

// For a HostSetup's signal handler: leaves the question by siglongjmp, to
// where the child is about to put it.
[[noreturn]] void JumpOut();

// For a HostSetup's signal handler: puts a question through AskYesNo, as
// the table does.
void AskFromTheHandler();

// For a HostSetup's SA_SIGINFO handler: records what the handler was told
// of the signal's sender, and on which thread it ran.
void RecordTheSender(const siginfo_t *info);

// An onTrigger: cancels the firstOnAThread thread.
void CancelTheAskingThread();

// An onTrigger: waits in the kernel, as a host's thread does in a blocking
// call that a signal's handler with SA_RESTART leaves going on, until the
// test calls EndTheHostsWait(), or a signal cuts it short.
void WaitAsAHostThread();

}  // namespace trovik::test::question

#endif  // TROVIK_TEST_QUESTION_PTY_QUESTION_H
