// AskOnDesktop: the question as a desktop dialog, put by trovik-dialog, a
// program shipped with the library and started for each question, as
// ssh-askpass serves ssh, so that no toolkit runs inside the host. This file
// starts it, reads its reports (dialog/protocol.h) and ends it. What a host
// can rely on meanwhile is the README's; how it is done, docs/architecture.md.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/linux/ask.h"
#include "platform/linux/codeset.h"
#include "platform/linux/dialog/protocol.h"
#include "platform/linux/dialog_program.h"
#include "platform/linux/signal_watch.h"

namespace {

using trovik::dialog::kAnswerFd;
using trovik::dialog::Named;

// How long the program may take for each step before the window is shown:
// from its start to the connection, and from the connection to the window on
// the screen. A display that stops answering (a frozen server, a dead ssh
// tunnel) is then given up, and the terminal asks. On X11 GTK takes about 60
// round trips to the display to connect and 50 more to show the window: 3 s
// and 2.6 s over a link of 50 ms, 6 s and 5 s over one of 100 ms.
const int kStepMilliseconds = 10000;

// How long a program that has answered may take to end before it is ended:
// a well-behaved one takes a few milliseconds.
const int kGraceMilliseconds = 1000;

// Where the kernel gives no pidfd (before Linux 5.3, or a sandbox that
// forbids it), how often the program's end is looked for.
const int kExitPollMilliseconds = 100;

// The program is given the question in UTF-8, as GTK shows it.
const trovik::Codesets kTableToUtf8 = {trovik::kWindows1251, "UTF-8"};

// A process whose real and effective user or group differ, or that the
// kernel marked AT_SECURE at exec (setuid, setgid, file capabilities), runs
// with privileges its caller lacks, and with the caller's environment: GTK
// would load whatever modules and libraries that environment names. As sudo
// and ssh treat their askpass helpers, no program is started then.
bool RunsWithRaisedPrivileges() {
  return getuid() != geteuid() || getgid() != getegid() || getauxval(AT_SECURE) != 0;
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
// ignores or blocks (a blocked SIGTERM would keep the program from ending
// with its host); a process group of its own, so that the library can end
// the program with all it started.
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

// Starts the program with the write end of the answer pipe and the question,
// in UTF-8; its pid, or -1.
pid_t StartDialog(const char *path, int answerFd, const trovik::Question &utf8) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // posix_spawn takes non-const strings for historical reasons; it only reads.
  char *argv[] = {const_cast<char *>(path), const_cast<char *>(utf8.caption),
                  const_cast<char *>(utf8.text), nullptr};
  pid_t pid = -1;
  if (!PrepareDescriptors(&actions, answerFd) || !PrepareAttributes(&attributes) ||
      posix_spawn(&pid, path, &actions, &attributes, argv, environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A program as started: its process, and the read end of its answer pipe.
// One argument, so that the two numbers cannot be swapped.
struct Started {
  pid_t pid;
  int answerFd;
};

// The program as the library waits on it: the read end of the answer pipe,
// and the program's own end, watched without reaping it, so that an end
// without an answer is seen at once even while another process holds the
// pipe's write end (a child the host forked as the program was started).
class Program {
 public:
  Program(const Started &started, const sigset_t &hostMask, trovik::SignalWatch &watch)
      : hostMask_(hostMask),
        watch_(watch),
        pid_(started.pid),
        pipe_(started.answerFd),
        pidfd_(static_cast<int>(syscall(SYS_pidfd_open, started.pid, 0))) {}
  ~Program() {
    CloseReports();
    if (pidfd_ >= 0) close(pidfd_);
  }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // What the program reported next: a byte of its own, or one of these.
  static const int kEnded = -1;
  static const int kTimedOut = -2;
  static const int kSignal = -3;  // one that ends the question was noted

  // The next report, within `limit` milliseconds (-1: no limit).
  int NextReport(int limit) {
    switch (Wait(limit)) {
      case Event::kReport:  // ready, the read cannot block
        return Read();
      case Event::kEnded:
        // What the program wrote before it ended is in the pipe by now, but
        // may have come after the pipe was looked at: the program can answer
        // and end between the two looks (poll's, then the pidfd's or waitid's).
        return PipeReady() ? Read() : kEnded;
      case Event::kSignal:
        return kSignal;
      case Event::kTimedOut:
        break;
    }
    return kTimedOut;
  }

  // Bytes written after the last report read: more than the protocol has.
  bool WroteMore() {
    int unread = 0;
    return ioctl(pipe_, FIONREAD, &unread) != 0 || unread > 0;
  }

  // Nothing the program writes from now on is read; a program blocked
  // writing into a full pipe is woken (EPIPE), whatever it does next.
  void CloseReports() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }

  // Gives the program, its reports closed, at most `limit` milliseconds to end.
  void AwaitEnd(int limit) { Wait(limit); }

  // Whether a signal that ends the question was noted in a wait.
  bool Signalled() const { return signalled_; }

  // Ends the program and everything in its process group. Only while the
  // program is unreaped (running, or ended and not yet waited for) is its
  // pid, and so its group's, still ours; a host that reaps every child, or
  // ignores SIGCHLD, may have freed it.
  void EndGroup() {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      kill(-pid_, SIGKILL);
    }
  }

  // Our own child only; a host that ignores SIGCHLD has it reaped by the
  // kernel (ECHILD), one that reaps every child may have taken it already.
  void Reap() {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

 private:
  enum class Event { kReport, kEnded, kSignal, kTimedOut };

  // The one wait on the program: for its next report (while its reports are
  // read), its end, or a signal that ends the question, at most `limit`
  // milliseconds (-1: no limit). Signals are taken meanwhile as the host's
  // mask lets the thread take them; those the host catches do not cut it
  // short.
  Event Wait(int limit) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      int left = limit < 0 ? -1 : limit - MillisecondsSince(start);
      if (limit >= 0 && left < 0) left = 0;
      // poll passes over a negative descriptor: a closed pipe, no pidfd, no
      // watch.
      pollfd ready[3] = {{pipe_, POLLIN, 0}, {pidfd_, POLLIN, 0}, {watch_.wakeFd(), POLLIN, 0}};
      // Without a pidfd, the wait wakes now and then to look for the end.
      int timeout = left;
      if (pidfd_ < 0 && (left < 0 || left > kExitPollMilliseconds)) timeout = kExitPollMilliseconds;
      int n = PollWithTheHostsMask(ready, 3, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Event::kEnded;
      if (ready[2].revents != 0 && watch_.Drain() != 0) {
        signalled_ = true;
        return Event::kSignal;
      }
      if (ready[0].revents != 0) return Event::kReport;
      if (pidfd_ >= 0 ? ready[1].revents != 0 : Ended()) return Event::kEnded;
      if (left == 0) return Event::kTimedOut;
    }
  }

  // The asking thread blocks every signal but where it waits.
  int PollWithTheHostsMask(pollfd *ready, nfds_t count, int timeout) {
    sigset_t asking;
    pthread_sigmask(SIG_SETMASK, &hostMask_, &asking);
    int n = poll(ready, count, timeout);
    pthread_sigmask(SIG_SETMASK, &asking, nullptr);  // leaves errno as poll set it
    return n;
  }

  bool PipeReady() {
    pollfd pipe = {pipe_, POLLIN, 0};
    return poll(&pipe, 1, 0) == 1;
  }

  int Read() {
    unsigned char report;
    return read(pipe_, &report, 1) == 1 ? report : kEnded;
  }

  // Without a pidfd: ended, or reaped by someone else (ECHILD).
  bool Ended() {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0
               ? errno != EINTR
               : info.si_pid == pid_;
  }

  static int MillisecondsSince(const timespec &start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                            (now.tv_nsec - start.tv_nsec) / 1000000);
  }

  const sigset_t &hostMask_;
  trovik::SignalWatch &watch_;
  pid_t pid_;
  int pipe_;
  int pidfd_;
  bool signalled_ = false;
};

// The reports up to the window on the screen, each within its step's time.
const char kSteps[] = {trovik::dialog::kConnected, trovik::dialog::kShown};

// The person's answer, or kCannotAsk for anything else: a step late, a
// report out of order or unknown, the program's end, more than it may say.
// A signal that ends the question refuses it, as on the terminal, and the
// terminal does not ask.
trovik::Answer AnswerFrom(Program &program) {
  for (char step : kSteps) {
    int report = program.NextReport(kStepMilliseconds);
    if (report == Program::kSignal) return trovik::Answer::kNo;
    if (report != step) return trovik::Answer::kCannotAsk;
  }
  // Then no limit, as with any modal question: the answers taken and held
  // again in turn, as often as the person moves the focus, and the answer.
  bool taken = false;
  for (;;) {
    int report = program.NextReport(-1);
    if (report == Program::kSignal) return trovik::Answer::kNo;
    if (report == (taken ? trovik::dialog::kHeld : trovik::dialog::kTaken)) {
      taken = !taken;
      continue;
    }
    trovik::Answer answer = trovik::Answer::kCannotAsk;
    if (report == trovik::dialog::kYes && taken) answer = trovik::Answer::kYes;
    if (report == trovik::dialog::kNo) answer = trovik::Answer::kNo;
    return program.WroteMore() ? trovik::Answer::kCannotAsk : answer;
  }
}

}  // namespace

trovik::Answer trovik::AskOnDesktop(const Question &question, Asking *asking) {
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return Answer::kCannotAsk;
  if (RunsWithRaisedPrivileges()) return Answer::kCannotAsk;
  const char *path = DialogProgram();
  if (path == nullptr) return Answer::kCannotAsk;
  Recoded utf8Text(question.text, kTableToUtf8);
  Recoded utf8Caption(question.caption, kTableToUtf8);
  if (utf8Text.get() == nullptr || utf8Caption.get() == nullptr) return Answer::kCannotAsk;
  // The signals that end a question are noted while the program is waited
  // for and raised again by AskInTurn, so that a handler that leaves by
  // siglongjmp finds the program ended and reaped, its window gone and the
  // descriptors closed. Where another thread's question holds the signals,
  // the wait goes without, as the host's handlers run in it.
  SignalWatch watch(SignalWatch::Turn::kTry);
  if (watch.OurTurn() && !watch.ok()) return Answer::kCannotAsk;  // descriptors ran out
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Answer::kCannotAsk;
  watch.TakeEndingSignals();
  pid_t pid = StartDialog(path, pipeFds[1], Question{utf8Text.get(), utf8Caption.get()});
  close(pipeFds[1]);  // the program's end: its closing is our end of input
  if (pid < 0) {
    close(pipeFds[0]);
    watch.End(&asking->noted);
    return Answer::kCannotAsk;
  }
  Program program(Started{pid, pipeFds[0]}, asking->hostMask, watch);
  Answer answer = AnswerFrom(program);
  program.CloseReports();
  // A program that has answered is given a moment to end by itself; any
  // other, or any at a signal that ends the question, is ended at once, with
  // all it started.
  if (answer != Answer::kCannotAsk && !program.Signalled()) program.AwaitEnd(kGraceMilliseconds);
  program.EndGroup();
  program.Reap();
  watch.End(&asking->noted);
  return answer;
}
