// The question on the controlling terminal, /dev/tty. Standard input is never
// read: it may carry the host's own data.
//
// Only a process in the terminal's foreground process group asks: a host in
// the background writes nothing to a terminal another program holds, flushes
// none of its input and changes none of its modes; it is refused at once.
//
// While the question is open the terminal is in the mode a question needs,
// whatever mode the host left: whole lines, echoed as typed, the usual keys
// for interrupting, erasing and ending a line, CR taken as the end of a line.
// What was typed before the question appeared is discarded: an Enter typed
// ahead must not consent to a question nobody saw. Text and answers are in
// the codeset of the environment's locale, which is the terminal's.
//
// The library's signal handlers only note a signal and wake the asking
// thread. That thread gives back everything the question took (the mode, its
// descriptors, the host's signal actions, the lock) and then raises the
// signal again, so that the host's own action takes it as if there had been
// no question: its handler runs (and may leave by siglongjmp), or the default
// action ends the process. Only faults, which cannot wait, give the mode back
// in the handler itself. Ctrl-Z gives the host its mode back for as long as
// it is stopped; after fg the question is set up and shown again.

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/answer_word.h"
#include "platform/posix/ask.h"
#include "platform/posix/codeset.h"

namespace {

// --- Which signals the question watches --------------------------------------

// What the question does with a signal while it is open.
enum class Watch {
  kLeave,    // the host's action stands: ignored, or a handler that runs in the wait
  kEnd,      // ends the question, then the host's own action takes it
  kSuspend,  // Ctrl-Z: the host's mode back, the host's action, then the question again
  kFault,    // cannot wait for the asking thread: the mode back at once, then the default action
};

template <size_t kCount>
bool Listed(int signal, const int (&signals)[kCount]) {
  for (int listed : signals) {
    if (listed == signal) return true;
  }
  return false;
}

// The terminal's keys (Ctrl-C, Ctrl-\), a hang-up and a request to end: they
// end the question whatever the host does with them, short of ignoring them.
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
// Those whose default action does not end the process, and the two no
// process can catch. Every other signal, the real-time ones included, ends it.
const int kHarmlessSignals[] = {SIGCHLD, SIGCONT, SIGURG,  SIGWINCH,
                                SIGTTIN, SIGTTOU, SIGKILL, SIGSTOP};
// Raised by the thread that takes them, which does not wait: a fault faults
// again as its handler returns, and abort() puts the default action back and
// raises again.
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

bool IsDefault(const struct sigaction &action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool IsIgnored(const struct sigaction &action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

Watch WatchFor(int signal, const struct sigaction &host) {
  if (IsIgnored(host)) return Watch::kLeave;  // an ignored signal stays ignored
  if (Listed(signal, kEndingSignals)) return Watch::kEnd;
  if (signal == SIGTSTP) return Watch::kSuspend;
  if (Listed(signal, kHarmlessSignals) || !IsDefault(host)) return Watch::kLeave;
  return Listed(signal, kFaultSignals) ? Watch::kFault : Watch::kEnd;
}

// Signals as bits of one word, bit n-1 for signal n.
static_assert(NSIG - 1 <= 64, "every signal has a bit");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the handlers may use it");

uint64_t Bit(int signal) { return uint64_t{1} << (signal - 1); }

// --- What the handlers share with the asking thread --------------------------

// The descriptors and the host's mode are set before `open` and stay valid
// while any handler that found the question open runs.
struct OpenQuestion {
  std::atomic<bool> open{false};
  std::atomic<int> handlersRunning{0};
  std::atomic<uint64_t> noted{0};           // signals taken while open
  std::atomic<bool> inQuestionMode{false};  // the terminal is in the question's mode
  int terminal = -1;
  int wake = -1;  // the write end of a pipe the asking thread waits on
  termios hostMode = {};
};

OpenQuestion gQuestion;

// Counted while a handler may use the question's descriptors.
class InHandler {
 public:
  InHandler() { gQuestion.handlersRunning.fetch_add(1); }
  ~InHandler() { gQuestion.handlersRunning.fetch_sub(1); }
  InHandler(const InHandler &) = delete;
  InHandler &operator=(const InHandler &) = delete;
};

// Notes the signal and wakes the asking thread, whichever thread took it.
// Taken just after the question ended, it is raised again: the host's own
// action is in place by then, and takes it as this returns.
void Note(int signal) {
  int savedErrno = errno;
  {
    InHandler in;
    if (gQuestion.open.load()) {
      gQuestion.noted.fetch_or(Bit(signal));
      const char kWake = 0;
      ssize_t ignored = write(gQuestion.wake, &kWake, 1);  // non-blocking; one byte is enough
      (void)ignored;
    } else {
      raise(signal);
    }
  }
  errno = savedErrno;
}

// A fault in any thread: the mode goes back here, since the thread cannot be
// resumed, then the default action ends the process as this returns. Only
// onto the question's own terminal: a host continued in the background leaves
// another program's mode alone.
void GiveBackAndFault(int signal) {
  InHandler in;
  if (gQuestion.open.load()) {
    if (gQuestion.inQuestionMode.load() && tcgetpgrp(gQuestion.terminal) == getpgrp()) {
      tcsetattr(gQuestion.terminal, TCSANOW, &gQuestion.hostMode);
    }
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
  }
  raise(signal);  // blocked in here; delivered as this returns
}

// --- The asking thread --------------------------------------------------------

// While it asks, the thread takes signals only when it waits, and is not
// cancelled: a cancellation in the middle would leave the terminal, the
// handlers and the lock as the question had them, and unwind through a table
// built without exceptions. One requested meanwhile acts at the thread's next
// cancellation point after the question.
class AskingThread {
 public:
  AskingThread() {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &hostCancelState_);
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &hostMask_);
  }
  ~AskingThread() {
    // The state first: a handler run as the mask is restored may never return.
    pthread_setcancelstate(hostCancelState_, nullptr);
    pthread_sigmask(SIG_SETMASK, &hostMask_, nullptr);
  }
  AskingThread(const AskingThread &) = delete;
  AskingThread &operator=(const AskingThread &) = delete;

  const sigset_t &hostMask() const { return hostMask_; }

 private:
  int hostCancelState_ = PTHREAD_CANCEL_ENABLE;
  sigset_t hostMask_;
};

// One question on the terminal at a time: the handlers and gQuestion are the
// process's, and two questions at once would mix their lines.
pthread_mutex_t gOneQuestion = PTHREAD_MUTEX_INITIALIZER;

class OneQuestion {
 public:
  OneQuestion() { pthread_mutex_lock(&gOneQuestion); }
  ~OneQuestion() { pthread_mutex_unlock(&gOneQuestion); }
  OneQuestion(const OneQuestion &) = delete;
  OneQuestion &operator=(const OneQuestion &) = delete;
};

// The signals the question noted, raised again once everything is given
// back, for the host's own action. One this thread blocks was taken by
// another: it goes to the process again.
void RaiseAgain(uint64_t noted) {
  sigset_t blocked;
  pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
  for (int signal = 1; signal < NSIG; ++signal) {
    if ((noted & Bit(signal)) == 0) continue;
    if (sigismember(&blocked, signal) == 1) {
      kill(getpid(), signal);
    } else {
      raise(signal);
    }
  }
}

// --- The terminal -------------------------------------------------------------

// The terminal's own device, opened for a lock that makes the questions of
// all processes on it take turns: two hosts of one foreground group (the two
// ends of a pipeline) would otherwise take turns at its lines, and each save
// the other's question mode as the host's. Not /dev/tty, one file for every
// terminal of the system, on which questions on different terminals would
// wait for each other. Pseudo-terminals (Unix 98: majors 136 to 143) only;
// -1 for another terminal, or a device this user cannot open.
int OpenOwnDevice(int tty) {
  unsigned int device = 0;
  if (ioctl(tty, TIOCGDEV, &device) != 0) return -1;
  const unsigned int kFirstMajor = 136;
  const unsigned int kLastMajor = 143;
  unsigned int first = major(device);
  if (first < kFirstMajor || first > kLastMajor) return -1;
  char path[32];
  snprintf(path, sizeof path, "/dev/pts/%u", (first - kFirstMajor) * 256 + minor(device));
  int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  struct stat node;
  if (fd >= 0 && (fstat(fd, &node) != 0 || !S_ISCHR(node.st_mode) || node.st_rdev != device)) {
    close(fd);
    return -1;
  }
  return fd;
}

constexpr cc_t Control(char key) { return static_cast<cc_t>(key & 0x1F); }
const cc_t kDelete = 0x7F;

// Canonical reading ignores VMIN and VTIME where they have slots of their own.
static_assert(VMIN != VEOF && VTIME != VEOL, "VMIN and VTIME do not share slots");

// The host's mode with what a question needs on top: lines, echo, the usual
// keys wherever the host disabled or moved them, nothing else ending a line.
termios QuestionMode(termios mode, bool utf8) {
  mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  mode.c_iflag |= ICRNL;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNCR | INLCR | ISTRIP);
  if (utf8) {
    mode.c_iflag |= IUTF8;  // Backspace erases a whole character
  } else {
    mode.c_iflag &= ~static_cast<tcflag_t>(IUTF8);
  }
  mode.c_oflag |= OPOST | ONLCR;
  mode.c_cc[VINTR] = Control('C');
  mode.c_cc[VQUIT] = Control('\\');
  mode.c_cc[VSUSP] = Control('Z');
  mode.c_cc[VEOF] = Control('D');
  mode.c_cc[VKILL] = Control('U');
  // Backspace sends DEL, or Ctrl-H on a terminal set up for that.
  if (mode.c_cc[VERASE] != Control('H')) mode.c_cc[VERASE] = kDelete;
  mode.c_cc[VEOL] = _POSIX_VDISABLE;
  mode.c_cc[VEOL2] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// How a call on the terminal came out: done, failed, or cut short by a signal
// the question must act on.
enum class Outcome { kDone, kFailed, kSignal };

class Terminal {
 public:
  Terminal(const sigset_t &hostMask, bool utf8)
      : hostMask_(hostMask),
        utf8_(utf8),
        fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {}

  // Gives back everything: the mode, the host's signal actions, then, once
  // no handler can use them, the descriptors.
  ~Terminal() {
    if (opened_) {
      // Also where a signal taken while stopped ended the question before
      // it was set up again: the shell has put a mode of its own meanwhile.
      if (setUp_) {
        EndLine();
        GiveBackMode();
      }
      for (int signal = 1; signal < NSIG; ++signal) GiveBack(signal);
      gQuestion.open.store(false);
      const timespec kMoment = {0, 1000000};
      while (gQuestion.handlersRunning.load() != 0) nanosleep(&kMoment, nullptr);
    }
    // The lock last: the next process saves the host's mode, not ours.
    const int fds[] = {wake_[0], wake_[1], fd_, turn_};
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  // Takes the terminal and the signals for the question; false when there
  // is no terminal to ask on, or another process group holds it.
  // The mode is saved once this question has the terminal to itself.
  bool Open() {
    if (fd_ < 0 || !Foreground()) return false;
    turn_ = OpenOwnDevice(fd_);
    TakeTurn();
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0 || tcgetattr(fd_, &gQuestion.hostMode) != 0) {
      return false;
    }
    gQuestion.terminal = fd_;
    gQuestion.wake = wake_[1];
    gQuestion.open.store(true);
    opened_ = true;
    for (int signal = 1; signal < NSIG; ++signal) Take(signal);
    return true;
  }

  // The question's mode, and what was typed ahead discarded; false when the
  // host is not in the foreground. The signals the kernel would stop a
  // background process with are blocked, so this check alone decides.
  bool SetUp() {
    if (!Foreground()) return false;
    termios mode = QuestionMode(gQuestion.hostMode, utf8_);
    setUp_ = true;
    gQuestion.inQuestionMode.store(true);
    return tcsetattr(fd_, TCSANOW, &mode) == 0 && tcflush(fd_, TCIFLUSH) == 0;
  }

  // Ctrl-Z: the host's mode back, and the host's own action for SIGTSTP,
  // stopped until continued or its handler run; then the signal taken again.
  void Suspend() {
    gQuestion.noted.fetch_and(~Bit(SIGTSTP));
    lineOpen_ = false;  // the shell ends the line as it reports the stop
    GiveBackMode();
    GiveBack(SIGTSTP);
    // Stopped, the question must not hold the terminal: another process of
    // the group waiting its turn would keep the job from stopping.
    if (turn_ >= 0) flock(turn_, LOCK_UN);
    sigset_t question;
    sigset_t stopping = hostMask_;
    sigdelset(&stopping, SIGTSTP);
    raise(SIGTSTP);
    pthread_sigmask(SIG_SETMASK, &stopping, &question);  // taken here
    pthread_sigmask(SIG_SETMASK, &question, nullptr);
    TakeTurn();
    Take(SIGTSTP);
  }

  // Signals taken while the question waited its turn (the Ctrl-C that ended
  // the question before it): they act before anything is shown.
  Outcome TakePending() {
    const timespec kAtOnce = {0, 0};
    pollfd wake = {wake_[0], POLLIN, 0};
    while (ppoll(&wake, 1, &kAtOnce, &hostMask_) < 0 && errno == EINTR) {
    }
    return gQuestion.noted.load() != 0 ? Outcome::kSignal : Outcome::kDone;
  }

  // Only ever in the foreground; a write the terminal is not ready for
  // waits, as a signal may cut the wait short.
  Outcome Write(const char *s) {
    size_t size = strlen(s);
    size_t done = 0;
    while (done < size) {
      if (!Foreground()) return Outcome::kFailed;
      ssize_t n = write(fd_, s + done, size - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        lineOpen_ = true;  // every part shown ends on the prompt's line
      } else if (n < 0 && errno == EAGAIN) {
        Outcome waited = Wait(POLLOUT);
        if (waited != Outcome::kDone) return waited;
      } else if (n == 0 || errno != EINTR) {
        return Outcome::kFailed;
      }
    }
    return Outcome::kDone;
  }

  enum class Line { kRead, kNoAnswer, kEnded, kSignal };

  // One line, taken whole by one read, as a canonical terminal hands it
  // over: no other process of the group can take a part of it, and nothing
  // typed on it is left for the host. Stored without its newline and without
  // NUL bytes, which a terminal may send after CR for Enter (telnet's CR NUL)
  // and which must not cut the line short. kNoAnswer for a line that does not
  // fit, one with a quoted newline (^V^J) before its end, and one ended by
  // Ctrl-D rather than Enter. kEnded at end of input and on an error, a read
  // from the background included: with SIGTTIN blocked the kernel refuses it
  // and takes nothing of another program's input.
  Line ReadLine(char *line, size_t size) {
    char whole[kLongestLine];
    size_t got = 0;
    Line read = ReadWhole(whole, &got);
    if (read != Line::kRead) return read;
    if (whole[got - 1] != '\n') return Line::kNoAnswer;
    lineOpen_ = false;  // the echo of Enter ended it
    size_t used = 0;
    for (size_t at = 0; at + 1 < got; ++at) {
      if (whole[at] == '\n') return Line::kNoAnswer;
      if (whole[at] == '\0') continue;
      if (used + 1 == size) return Line::kNoAnswer;
      line[used++] = whole[at];
    }
    line[used] = '\0';
    return Line::kRead;
  }

  // Where the question ends with the person's line still open (Ctrl-D, a
  // signal), the line is ended, so that what comes next starts on a line of
  // its own. One try: output held with Ctrl-S must not hold the question.
  void EndLine() {
    if (lineOpen_ && Foreground()) {
      ssize_t ignored = write(fd_, "\n", 1);
      (void)ignored;
    }
    lineOpen_ = false;
  }

 private:
  // A canonical line on Linux holds at most 4095 characters and its newline.
  static const size_t kLongestLine = 4096;

  bool Foreground() const { return tcgetpgrp(fd_) == getpgrp(); }

  // With every signal blocked: the wait is for a question that is answered,
  // ended by the same Ctrl-C, or stopped and so no longer holding its turn.
  void TakeTurn() {
    if (turn_ >= 0) flock(turn_, LOCK_EX);
  }

  Line ReadWhole(char *whole, size_t *got) {
    for (;;) {
      ssize_t n = read(fd_, whole, kLongestLine);
      if (n > 0) {
        *got = static_cast<size_t>(n);
        return Line::kRead;
      }
      if (n < 0 && errno == EAGAIN) {
        Outcome waited = Wait(POLLIN);
        if (waited == Outcome::kSignal) return Line::kSignal;
        if (waited == Outcome::kFailed) return Line::kEnded;
      } else if (n == 0 || errno != EINTR) {
        return Line::kEnded;
      }
    }
  }

  // Waits for the terminal, taking signals meanwhile as the host's mask lets
  // the thread take them. kSignal once a signal the question acts on is noted.
  Outcome Wait(short events) {
    for (;;) {
      pollfd ready[] = {{fd_, events, 0}, {wake_[0], POLLIN, 0}};
      int n = ppoll(ready, 2, nullptr, &hostMask_);
      if (n < 0 && errno == EINTR) continue;  // a handler ran: ours has woken the pipe
      if (n < 0) return Outcome::kFailed;
      if (ready[1].revents == 0) return Outcome::kDone;  // ready, or hung up: the next call tells
      char drained[16];
      while (read(wake_[0], drained, sizeof drained) > 0) {
      }
      if (gQuestion.noted.load() != 0) return Outcome::kSignal;
    }
  }

  void GiveBackMode() {
    if (Foreground()) tcsetattr(fd_, TCSANOW, &gQuestion.hostMode);
    gQuestion.inQuestionMode.store(false);
  }

  void Take(int signal) {
    struct sigaction &host = hostActions_[signal];
    if (sigaction(signal, nullptr, &host) != 0) return;  // one the C library keeps for itself
    Watch watch = WatchFor(signal, host);
    if (watch == Watch::kLeave) return;
    struct sigaction ours = {};
    ours.sa_handler = watch == Watch::kFault ? GiveBackAndFault : Note;
    // The host's other threads go on with what they were doing; a stack
    // overflow is taken on a thread's alternate stack, where it has one.
    ours.sa_flags = SA_RESTART | SA_ONSTACK;
    sigfillset(&ours.sa_mask);
    taken_[signal] = sigaction(signal, &ours, nullptr) == 0;
  }

  void GiveBack(int signal) {
    if (taken_[signal]) sigaction(signal, &hostActions_[signal], nullptr);
    taken_[signal] = false;
  }

  const sigset_t &hostMask_;
  const bool utf8_;
  const int fd_;
  int wake_[2] = {-1, -1};
  int turn_ = -1;  // the terminal's own device, locked while the question has its turn
  bool opened_ = false;
  bool setUp_ = false;     // the terminal has been set up for the question
  bool lineOpen_ = false;  // what the terminal shows last is the prompt's line
  struct sigaction hostActions_[NSIG] = {};
  bool taken_[NSIG] = {};
};

// --- The codeset and the answer words ------------------------------------------

// The codeset of the environment's locale (LC_ALL, LC_CTYPE, LANG), read
// without touching the host's locale. One with no codeset of its own, the C
// locale or a locale not installed, says nothing of the terminal: UTF-8 then,
// as terminals are nowadays. False when memory runs out.
bool TerminalCodeset(char *codeset, size_t size) {
  errno = 0;
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr && errno == ENOMEM) return false;
  const char *name = locale != nullptr ? nl_langinfo_l(CODESET, locale) : "";
  if (strcmp(name, "ANSI_X3.4-1968") == 0 || *name == '\0') name = "UTF-8";
  size_t length = strlen(name);
  bool fits = length < size;
  if (fits) memcpy(codeset, name, length + 1);
  if (locale != nullptr) freelocale(locale);
  return fits;
}

// The prompts in Windows-1251, like the table's text.
const char kPrompt[] = " [\xC4\xE0/\xED\xE5\xF2] ";            // [Да/нет]
const char kAgain[] = "\xC4\xE0 \xE8\xEB\xE8 \xED\xE5\xF2? ";  // Да или нет?

// Everything the terminal shows, in its codeset.
struct Shown {
  Shown(const trovik::Question &question, const char *codeset)
      : caption(question.caption, {trovik::kWindows1251, codeset}),
        text(question.text, {trovik::kWindows1251, codeset}),
        prompt(kPrompt, {trovik::kWindows1251, codeset}),
        again(kAgain, {trovik::kWindows1251, codeset}) {}

  bool ok() const {
    return caption.get() != nullptr && text.get() != nullptr && prompt.get() != nullptr &&
           again.get() != nullptr;
  }

  trovik::Recoded caption, text, prompt, again;
};

// --- The conversation -----------------------------------------------------------

Outcome Show(Terminal &tty, const Shown &shown) {
  const char *const parts[] = {"\n", shown.caption.get(), "\n", shown.text.get(),
                               shown.prompt.get()};
  for (const char *part : parts) {
    Outcome written = tty.Write(part);
    if (written != Outcome::kDone) return written;
  }
  return Outcome::kDone;
}

// Lines until one is an answer. A line that is no answer word, no answer as
// the terminal handed it over, or not text in the terminal's codeset, asks
// again. End of input or a
// read error is refusal: nobody consented.
Outcome ReadAnswer(Terminal &tty, trovik::Converter &typed, const char *again,
                   trovik::Answer *answer) {
  char line[64];
  char utf8[4 * sizeof line];  // no codeset's character needs more than four bytes in UTF-8
  *answer = trovik::Answer::kNo;
  for (;;) {
    Terminal::Line read = tty.ReadLine(line, sizeof line);
    if (read == Terminal::Line::kSignal) return Outcome::kSignal;
    if (read == Terminal::Line::kEnded) return Outcome::kDone;
    tty.EndLine();  // one ended by Ctrl-D: the question is asked again below
    if (read == Terminal::Line::kRead &&
        typed.Convert(line, utf8, sizeof utf8) == trovik::Converter::Result::kDone) {
      trovik::AnswerWord word = trovik::TakeAnswerWord(utf8);
      if (word == trovik::AnswerWord::kConsent) *answer = trovik::Answer::kYes;
      if (word != trovik::AnswerWord::kNone) return Outcome::kDone;
    }
    Outcome written = tty.Write(again);
    if (written != Outcome::kDone) return written;
  }
}

bool EndingNoted() { return (gQuestion.noted.load() & ~Bit(SIGTSTP)) != 0; }

// The question from the start, and again after each Ctrl-Z and fg, until it
// is answered or a signal ends it, one taken while stopped included. A host
// found in the background, at the start or after bg, is refused without the
// terminal being touched.
trovik::Answer Converse(Terminal &tty, const Shown &shown, trovik::Converter &typed) {
  for (bool first = true;; first = false) {
    trovik::Answer answer = first ? trovik::Answer::kCannotAsk : trovik::Answer::kNo;
    Outcome outcome = tty.TakePending();
    if (outcome == Outcome::kDone) outcome = tty.SetUp() ? Show(tty, shown) : Outcome::kFailed;
    if (outcome == Outcome::kDone) outcome = ReadAnswer(tty, typed, shown.again.get(), &answer);
    if (outcome != Outcome::kSignal) return answer;
    if (!EndingNoted()) tty.Suspend();
    if (EndingNoted()) return trovik::Answer::kNo;
  }
}

// Everything that can fail for want of memory comes before the terminal is
// touched; everything the question took is given back when this returns.
trovik::Answer Ask(const trovik::Question &question, const sigset_t &hostMask, uint64_t *noted) {
  char codeset[64];
  if (!TerminalCodeset(codeset, sizeof codeset)) return trovik::Answer::kCannotAsk;
  Shown shown(question, codeset);
  trovik::Converter typed(trovik::Codesets{codeset, "UTF-8"});
  if (!shown.ok() || !typed.ok()) return trovik::Answer::kCannotAsk;
  OneQuestion one;
  trovik::Answer answer = trovik::Answer::kCannotAsk;
  {
    Terminal tty(hostMask, strcmp(codeset, "UTF-8") == 0);
    if (tty.Open()) answer = Converse(tty, shown, typed);
  }
  *noted = gQuestion.noted.exchange(0);
  return answer;
}

}  // namespace

trovik::Answer trovik::AskOnTerminal(const Question &question) {
  uint64_t noted = 0;
  Answer answer;
  {
    AskingThread thread;
    answer = Ask(question, thread.hostMask(), &noted);
  }
  RaiseAgain(noted);
  return answer;
}
