// AskOnTerminal: the question on the controlling terminal, /dev/tty, for a
// host in the terminal's foreground only; never on standard input, which may
// carry the host's data. What a host can rely on while it asks (the mode,
// type-ahead, codesets, signals, job control, threads) is the README's; how
// it is done, docs/architecture.md. Everything that can fail for want of
// memory is done before the terminal is touched, and everything taken from the
// host is given back before any signal of the host's is raised again.

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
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

#include "platform/linux/answer_word.h"
#include "platform/linux/ask.h"
#include "platform/linux/codeset.h"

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

// Those whose default action does not end the process, and the two no
// process can catch. Every other signal, the real-time ones included, ends it.
const int kHarmlessSignals[] = {SIGCHLD, SIGCONT, SIGURG,  SIGWINCH,
                                SIGTTIN, SIGTTOU, SIGKILL, SIGSTOP};
// Raised by the thread that takes them, which does not wait: a fault faults
// again as its handler returns, and abort() puts the default action back and
// raises again.
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

Watch WatchFor(int signal, const struct sigaction &host) {
  if (trovik::EndsAnyQuestion(signal, host)) return Watch::kEnd;
  if (trovik::IsIgnored(host)) return Watch::kLeave;  // an ignored signal stays ignored
  if (signal == SIGTSTP) return Watch::kSuspend;
  if (Listed(signal, kHarmlessSignals) || !trovik::IsDefault(host)) return Watch::kLeave;
  return Listed(signal, kFaultSignals) ? Watch::kFault : Watch::kEnd;
}

// --- What the fault handler shares with the asking thread -------------------

// Set before the watch takes a fault, and valid while it is open.
struct ShownTerminal {
  std::atomic<bool> inQuestionMode{false};  // the terminal is in the question's mode
  int terminal = -1;
  termios hostMode = {};
};

ShownTerminal gTerminal;

// A fault in any thread: the mode goes back here, since the thread cannot be
// resumed, then the default action ends the process as this returns. Only
// onto the question's own terminal: a host continued in the background leaves
// another program's mode alone.
void GiveBackAndFault(int signal) {
  trovik::InWatchHandler in;
  if (in.open()) {
    if (gTerminal.inQuestionMode.load() && tcgetpgrp(gTerminal.terminal) == getpgrp()) {
      tcsetattr(gTerminal.terminal, TCSANOW, &gTerminal.hostMode);
    }
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
  }
  raise(signal);  // blocked in here; delivered as this returns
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

// One question on the terminal at a time in the process, as the watch takes
// its turn: the handlers and gTerminal are the process's.
class Terminal {
 public:
  Terminal(trovik::Asking *asking, bool utf8)
      : asking_(asking),
        utf8_(utf8),
        watch_(trovik::SignalWatch::Turn::kWait),
        fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {}

  // Gives back everything: the mode, the host's signal actions, then, once
  // no handler can use them, the descriptors.
  ~Terminal() {
    // Also where a signal taken while stopped ended the question before it
    // was set up again: the shell has put a mode of its own meanwhile.
    if (setUp_) {
      EndLine();
      GiveBackMode();
    }
    watch_.End(&asking_->noted);
    // The lock last: the next process saves the host's mode, not ours.
    const int fds[] = {fd_, turn_};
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
    if (!watch_.ok() || fd_ < 0 || !Foreground()) return false;
    turn_ = OpenOwnDevice(fd_);
    TakeTurn();
    if (tcgetattr(fd_, &gTerminal.hostMode) != 0) return false;
    gTerminal.terminal = fd_;
    for (int signal = 1; signal < NSIG; ++signal) Take(signal);
    return true;
  }

  // The question's mode, and what was typed ahead discarded; false when the
  // host is not in the foreground. The signals the kernel would stop a
  // background process with are blocked, so this check alone decides.
  bool SetUp() {
    if (!Foreground()) return false;
    termios mode = QuestionMode(gTerminal.hostMode, utf8_);
    setUp_ = true;
    gTerminal.inQuestionMode.store(true);
    return tcsetattr(fd_, TCSANOW, &mode) == 0 && tcflush(fd_, TCIFLUSH) == 0;
  }

  // Ctrl-Z: the host's mode back, and the host's own action for SIGTSTP,
  // stopped until continued or its handler run; then the signal taken again.
  void Suspend() {
    watch_.Forget(SIGTSTP);
    GiveBackMode();
    watch_.GiveBack(SIGTSTP);
    // Stopped, the question does not hold the terminal: another process of
    // the job waiting its turn, every signal blocked, would not stop with it;
    // let go, it takes its turn, takes the same Ctrl-Z and stops too.
    if (turn_ >= 0) flock(turn_, LOCK_UN);
    sigset_t question;
    sigset_t stopping = asking_->hostMask;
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
    pollfd wake = {watch_.wakeFd(), POLLIN, 0};
    while (ppoll(&wake, 1, &kAtOnce, &asking_->hostMask) < 0 && errno == EINTR) {
    }
    return watch_.Noted() != 0 ? Outcome::kSignal : Outcome::kDone;
  }

  // A signal that ends the question was noted: not only Ctrl-Z.
  bool EndingNoted() const { return (watch_.Noted() & ~trovik::SignalBit(SIGTSTP)) != 0; }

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
  // fit, and one ended by Ctrl-D rather than Enter; a newline quoted with
  // ^V^J before its end stays in the line, which no answer word then is. kEnded at end of input and
  // on an error, a read from the background included: with SIGTTIN blocked the kernel refuses it
  // and takes nothing of another program's input.
  Line ReadLine(char *line, size_t size) {
    // Not on the stack, below which the wait takes signals' frames; one
    // question reads at a time, in the signal watch's turn.
    static char whole[kLongestLine];
    size_t got = 0;
    Line read = ReadWhole(whole, &got);
    if (read != Line::kRead) return read;
    if (whole[got - 1] != '\n') return Line::kNoAnswer;
    lineOpen_ = false;  // the echo of Enter ended it
    size_t used = 0;
    for (size_t at = 0; at + 1 < got; ++at) {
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
      pollfd ready[] = {{fd_, events, 0}, {watch_.wakeFd(), POLLIN, 0}};
      int n = ppoll(ready, 2, nullptr, &asking_->hostMask);
      if (n < 0 && errno == EINTR) continue;  // a handler ran: ours has woken the pipe
      if (n < 0) return Outcome::kFailed;
      if (ready[1].revents == 0) return Outcome::kDone;  // ready, or hung up: the next call tells
      if (watch_.Drain() != 0) return Outcome::kSignal;
    }
  }

  void GiveBackMode() {
    if (Foreground()) tcsetattr(fd_, TCSANOW, &gTerminal.hostMode);
    gTerminal.inQuestionMode.store(false);
  }

  void Take(int signal) {
    const struct sigaction *host = watch_.HostAction(signal);
    if (host == nullptr) return;  // one the C library keeps for itself
    Watch watch = WatchFor(signal, *host);
    if (watch == Watch::kLeave) return;
    watch_.Take(signal, watch == Watch::kFault ? GiveBackAndFault : nullptr);
  }

  trovik::Asking *const asking_;
  const bool utf8_;
  trovik::SignalWatch watch_;
  const int fd_;
  int turn_ = -1;          // the terminal's own device, locked while the question has its turn
  bool setUp_ = false;     // the terminal has been set up for the question
  bool lineOpen_ = false;  // what the terminal shows last is the prompt's line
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

// Everything the terminal shows, in its codeset.
struct Shown {
  Shown(const trovik::Question &question, const char *codeset)
      : caption(question.caption, {trovik::kWindows1251, codeset}),
        text(question.text, {trovik::kWindows1251, codeset}),
        prompt(trovik::words::kPromptCp1251.bytes, {trovik::kWindows1251, codeset}),
        again(trovik::words::kAgainCp1251.bytes, {trovik::kWindows1251, codeset}) {}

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
    if (!tty.EndingNoted()) tty.Suspend();
    if (tty.EndingNoted()) return trovik::Answer::kNo;
  }
}

// Everything that can fail for want of memory comes before the terminal is
// touched; everything the question took is given back when this returns.
trovik::Answer Ask(const trovik::Question &question, trovik::Asking *asking) {
  char codeset[64];
  if (!TerminalCodeset(codeset, sizeof codeset)) return trovik::Answer::kCannotAsk;
  Shown shown(question, codeset);
  trovik::Converter typed(trovik::Codesets{codeset, "UTF-8"});
  if (!shown.ok() || !typed.ok()) return trovik::Answer::kCannotAsk;
  Terminal tty(asking, strcmp(codeset, "UTF-8") == 0);
  return tty.Open() ? Converse(tty, shown, typed) : trovik::Answer::kCannotAsk;
}

}  // namespace

trovik::Answer trovik::AskOnTerminal(const Question &question, Asking *asking) {
  return Ask(question, asking);
}
