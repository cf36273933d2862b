// The question on the controlling terminal, /dev/tty. Standard input is never
// read: it may carry the host's own data.
//
// While the question is open the terminal is in the mode a question needs,
// whatever mode the host left it in: whole lines, echoed as typed, the signal
// keys on and CR taken as the end of a line. What was typed before the
// question appeared is discarded: an Enter typed ahead must not consent to a
// question nobody saw. The host's mode comes back afterwards, also when a
// signal ends the question. Text and answers are in the codeset of the
// environment's locale, which is the terminal's.

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/answer.h"

namespace {

// Signals whose default action ends the process, watched while the question
// is open so that the host gets its terminal mode back first. The first
// kEndingCount also end the question when the host handles them: the
// terminal's own keys (Ctrl-C, Ctrl-\), a hang-up and a request to end. Any
// other one the host handles only interrupts the wait.
const int kWatchedSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                               SIGUSR2, SIGPIPE, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ};
const int kWatchedCount = sizeof kWatchedSignals / sizeof kWatchedSignals[0];
const int kEndingCount = 4;

// What a signal handler needs of the open question. Set before the handlers
// are installed and left alone until they are removed.
struct OpenQuestion {
  int terminal;
  termios host_mode;
  int wake;  // the write end of a pipe the reader watches
  struct sigaction host_actions[kWatchedCount];
  bool installed[kWatchedCount];
};

OpenQuestion g_open;

// One question on the terminal at a time: the handlers and g_open are the
// process's, and two questions at once would mix their lines.
pthread_mutex_t g_one_question = PTHREAD_MUTEX_INITIALIZER;

class OneQuestion {
 public:
  OneQuestion() { pthread_mutex_lock(&g_one_question); }
  ~OneQuestion() { pthread_mutex_unlock(&g_one_question); }
  OneQuestion(const OneQuestion &) = delete;
  OneQuestion &operator=(const OneQuestion &) = delete;
};

// Gives the host its terminal back at once, wakes the reader, then does what
// the host would have done: dies by the default action, or runs its handler.
void EndQuestion(int signal, siginfo_t *info, void *context) {
  int saved_errno = errno;
  tcsetattr(g_open.terminal, TCSANOW, &g_open.host_mode);
  const char byte = 0;
  ssize_t ignored = write(g_open.wake, &byte, 1);  // the pipe is non-blocking; one byte is enough
  (void)ignored;
  int index = 0;
  while (kWatchedSignals[index] != signal) ++index;
  const struct sigaction &host = g_open.host_actions[index];
  if ((host.sa_flags & SA_SIGINFO) != 0) {
    host.sa_sigaction(signal, info, context);
  } else if (host.sa_handler == SIG_DFL) {
    sigaction(signal, &host, nullptr);
    raise(signal);  // blocked in here; delivered, and fatal, as this returns
  } else {
    host.sa_handler(signal);
  }
  errno = saved_errno;
}

// The host's mode with what a question needs on top.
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
  return mode;
}

class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)), wake_{-1, -1} {
    g_open = {};  // no handler of ours is installed yet
  }
  ~Terminal() {
    if (moded_) tcsetattr(fd_, TCSANOW, &g_open.host_mode);
    for (int i = 0; i < kWatchedCount; ++i) {
      if (g_open.installed[i]) sigaction(kWatchedSignals[i], &g_open.host_actions[i], nullptr);
    }
    const int fds[] = {wake_[0], wake_[1], fd_};
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  // Puts the terminal in the question's mode and discards what was typed
  // ahead; false when there is no terminal to ask on.
  bool Start(bool utf8) {
    if (fd_ < 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_open.terminal = fd_;
    g_open.wake = wake_[1];
    if (tcgetattr(fd_, &g_open.host_mode) != 0) return false;
    InstallHandlers();
    termios mode = QuestionMode(g_open.host_mode, utf8);
    moded_ = tcsetattr(fd_, TCSANOW, &mode) == 0;
    return moded_ && tcflush(fd_, TCIFLUSH) == 0;
  }

  bool Write(const char *s) {
    size_t size = strlen(s);
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fd_, s + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  enum class Line { kRead, kTooLong, kEnded };

  // One line, without its newline. kEnded at end of input, on an error, and
  // when a signal has ended the question.
  Line ReadLine(char *line, size_t size) {
    size_t used = 0;
    bool fits = true;
    for (;;) {
      char c;
      if (!ReadByte(&c)) return Line::kEnded;
      if (c == '\n') break;
      if (used + 1 < size) {
        line[used++] = c;
      } else {
        fits = false;
      }
    }
    line[used] = '\0';
    return fits ? Line::kRead : Line::kTooLong;
  }

 private:
  void InstallHandlers() {
    struct sigaction ours = {};
    ours.sa_sigaction = EndQuestion;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int signal : kWatchedSignals) sigaddset(&ours.sa_mask, signal);
    for (int i = 0; i < kWatchedCount; ++i) {
      struct sigaction &host = g_open.host_actions[i];
      if (sigaction(kWatchedSignals[i], nullptr, &host) != 0) continue;
      bool handled = (host.sa_flags & SA_SIGINFO) != 0 || host.sa_handler != SIG_DFL;
      bool ignored = (host.sa_flags & SA_SIGINFO) == 0 && host.sa_handler == SIG_IGN;
      if (i < kEndingCount ? ignored : handled) continue;  // the host's choice stands
      g_open.installed[i] = sigaction(kWatchedSignals[i], &ours, nullptr) == 0;
    }
  }

  bool ReadByte(char *c) {
    for (;;) {
      pollfd ready[] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int n = poll(ready, 2, -1);
      if (n < 0 && errno == EINTR) continue;  // a signal of the host's own: still asking
      if (n < 0 || ready[1].revents != 0) return false;
      ssize_t got = read(fd_, c, 1);
      if (got < 0 && errno == EINTR) continue;
      return got == 1;
    }
  }

  int fd_;
  int wake_[2];
  bool moded_ = false;
};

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

// The answer word in place: blanks trimmed, lower-cased for ASCII and for the
// basic Cyrillic capitals in UTF-8 (А..П is D0 90..9F, lower D0 B0..BF;
// Р..Я is D0 A0..AF, lower D1 80..8F). Returns its start.
char *Fold(char *line) {
  while (*line == ' ' || *line == '\t') ++line;
  size_t size = strlen(line);
  while (size > 0 && strchr(" \t\r", line[size - 1]) != nullptr) line[--size] = '\0';
  for (unsigned char *c = reinterpret_cast<unsigned char *>(line); *c != 0; ++c) {
    if (*c >= 'A' && *c <= 'Z') {
      *c = static_cast<unsigned char>(*c - 'A' + 'a');
    } else if (c[0] == 0xD0 && c[1] >= 0x90 && c[1] <= 0x9F) {
      c[1] = static_cast<unsigned char>(c[1] + 0x20);
      ++c;
    } else if (c[0] == 0xD0 && c[1] >= 0xA0 && c[1] <= 0xAF) {
      c[0] = 0xD1;
      c[1] = static_cast<unsigned char>(c[1] - 0x20);
      ++c;
    }
  }
  return line;
}

bool OneOf(const char *word, const char *const *words) {
  for (; *words != nullptr; ++words) {
    if (strcmp(word, *words) == 0) return true;
  }
  return false;
}

// Answer words in UTF-8; the prompts in Windows-1251, like the table's text.
const char *const kYesWords[] = {"", "y", "yes", "\xD0\xB4", "\xD0\xB4\xD0\xB0", nullptr};  // д, да
const char *const kNoWords[] = {"n", "no", "\xD0\xBD", "\xD0\xBD\xD0\xB5\xD1\x82",
                                nullptr};                      // н, нет
const char kPrompt[] = " [\xC4\xE0/\xED\xE5\xF2] ";            // [Да/нет]
const char kAgain[] = "\xC4\xE0 \xE8\xEB\xE8 \xED\xE5\xF2? ";  // Да или нет?

// Everything the terminal shows, in its codeset.
struct Shown {
  Shown(const char *text_cp1251, const char *caption_cp1251, const char *codeset)
      : caption(caption_cp1251, trovik::kWindows1251, codeset),
        text(text_cp1251, trovik::kWindows1251, codeset),
        prompt(kPrompt, trovik::kWindows1251, codeset),
        again(kAgain, trovik::kWindows1251, codeset) {}

  bool ok() const {
    return caption.get() != nullptr && text.get() != nullptr && prompt.get() != nullptr &&
           again.get() != nullptr;
  }

  trovik::Recoded caption, text, prompt, again;
};

// Lines until one is an answer. A line that is no answer word, too long to be
// one or not text in the terminal's codeset, asks again.
trovik::Answer ReadAnswer(Terminal &tty, trovik::Converter &typed, const char *again) {
  char line[64];
  char utf8[4 * sizeof line];  // no codeset's character needs more than four bytes in UTF-8
  for (;;) {
    Terminal::Line read = tty.ReadLine(line, sizeof line);
    if (read == Terminal::Line::kEnded) break;
    if (read == Terminal::Line::kRead &&
        typed.Convert(line, utf8, sizeof utf8) == trovik::Converter::Result::kDone) {
      const char *word = Fold(utf8);
      if (OneOf(word, kYesWords)) return trovik::Answer::kYes;
      if (OneOf(word, kNoWords)) return trovik::Answer::kNo;
    }
    if (!tty.Write(again)) break;
  }
  return trovik::Answer::kNo;  // end of input, a read error or a signal: nobody consented
}

}  // namespace

trovik::Answer trovik::AskOnTerminal(const char *text, const char *caption) {
  char codeset[64];
  if (!TerminalCodeset(codeset, sizeof codeset)) return Answer::kCannotAsk;
  Shown shown(text, caption, codeset);
  Converter typed(codeset, "UTF-8");
  if (!shown.ok() || !typed.ok()) return Answer::kCannotAsk;
  OneQuestion one;
  Terminal tty;
  if (!tty.Start(strcmp(codeset, "UTF-8") == 0)) return Answer::kCannotAsk;
  if (!tty.Write("\n") || !tty.Write(shown.caption.get()) || !tty.Write("\n") ||
      !tty.Write(shown.text.get()) || !tty.Write(shown.prompt.get())) {
    return Answer::kCannotAsk;
  }
  return ReadAnswer(tty, typed, shown.again.get());
}
