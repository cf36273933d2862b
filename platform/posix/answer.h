// The ways a POSIX host can be asked, tried in order by AskYesNo. Nothing here
// throws: a question that cannot be put is an answer of its own.

#ifndef TROVIK_PLATFORM_POSIX_ANSWER_H
#define TROVIK_PLATFORM_POSIX_ANSWER_H

namespace trovik {

enum class Answer { kYes, kNo, kCannotAsk };

// A desktop dialog, when a display is reachable and SDL2 can be loaded;
// kCannotAsk when it cannot be shown. Text and caption are UTF-8.
Answer AskOnDesktop(const char *text, const char *caption);

// The controlling terminal, /dev/tty; kCannotAsk when there is none. Text and
// caption are UTF-8.
Answer AskOnTerminal(const char *text, const char *caption);

// A UTF-8 copy of Windows-1251 bytes, for display. Owns its storage; empty
// (null) only when memory runs out.
class Utf8 {
 public:
  explicit Utf8(const char *cp1251);
  ~Utf8();
  Utf8(const Utf8 &) = delete;
  Utf8 &operator=(const Utf8 &) = delete;
  const char *get() const { return text_; }

 private:
  char *text_;
};

}  // namespace trovik

#endif  // TROVIK_PLATFORM_POSIX_ANSWER_H
