// The question on the controlling terminal. Standard input is never read: it
// may carry the host's own data.

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string.h>

#include "platform/posix/answer.h"

namespace {

class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~Terminal() {
    if (fd_ >= 0) close(fd_);
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  bool open_ok() const { return fd_ >= 0; }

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

  // One line, without its newline, cut to the buffer; false at end of input
  // or on an error. No answer is longer than a few bytes.
  bool ReadLine(char *line, size_t size) {
    size_t used = 0;
    for (;;) {
      char c;
      ssize_t n = read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (c == '\n') break;
      if (used + 1 < size) line[used++] = c;
    }
    line[used] = '\0';
    return true;
  }

 private:
  int fd_;
};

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

const char *const kYesWords[] = {"", "y", "yes", "\xD0\xB4", "\xD0\xB4\xD0\xB0", nullptr};  // д, да
const char *const kNoWords[] = {"n", "no", "\xD0\xBD", "\xD0\xBD\xD0\xB5\xD1\x82",
                                nullptr};                                // н, нет
const char kPrompt[] = " [\xD0\x94\xD0\xB0/\xD0\xBD\xD0\xB5\xD1\x82] ";  // [Да/нет]
const char kAgain[] =
    "\xD0\x94\xD0\xB0 \xD0\xB8\xD0\xBB\xD0\xB8 \xD0\xBD\xD0\xB5\xD1\x82? ";  // Да или нет?

}  // namespace

trovik::Answer trovik::AskOnTerminal(const char *text, const char *caption) {
  Recoded shownText(text, kWindows1251, "UTF-8");
  Recoded shownCaption(caption, kWindows1251, "UTF-8");
  if (shownText.get() == nullptr || shownCaption.get() == nullptr) return Answer::kNo;
  Terminal tty;
  if (!tty.open_ok()) return Answer::kCannotAsk;
  if (!tty.Write("\n") || !tty.Write(shownCaption.get()) || !tty.Write("\n") ||
      !tty.Write(shownText.get()) || !tty.Write(kPrompt)) {
    return Answer::kCannotAsk;
  }
  char line[64];
  while (tty.ReadLine(line, sizeof line)) {
    const char *word = Fold(line);
    if (OneOf(word, kYesWords)) return Answer::kYes;
    if (OneOf(word, kNoWords)) return Answer::kNo;
    if (!tty.Write(kAgain)) break;
  }
  return Answer::kNo;  // end of input or a read error: nobody consented
}
