// The ways a POSIX host can be asked, tried in order by AskYesNo. Nothing here
// throws: a question that cannot be put is an answer of its own.

#ifndef TROVIK_PLATFORM_POSIX_ANSWER_H
#define TROVIK_PLATFORM_POSIX_ANSWER_H

#include <iconv.h>
#include <stddef.h>

namespace trovik {

enum class Answer { kYes, kNo, kCannotAsk };

// Each way takes the text and caption as the table gives them, NUL-terminated
// Windows-1251 bytes, and converts them into what it shows them in.

// A desktop dialog, when a display is reachable; kCannotAsk when it cannot be
// shown.
Answer AskOnDesktop(const char *text, const char *caption);

// The controlling terminal, /dev/tty, in the codeset of the environment's
// locale; kCannotAsk when there is none.
Answer AskOnTerminal(const char *text, const char *caption);

// The iconv name of the table's codeset.
inline constexpr char kWindows1251[] = "CP1251";

// An iconv converter from codeset `from` to codeset `to`, owned.
class Converter {
 public:
  Converter(const char *from, const char *to);
  ~Converter();
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  // False when there is none between the two codesets, or no memory for one.
  bool ok() const;

  enum class Result { kDone, kNoRoom, kInvalid };
  // NUL-terminated `bytes` into the `size` bytes at `out`, NUL-terminated
  // there too. kInvalid for a byte that is no character of `from`, a cut
  // sequence, or a character `to` cannot show.
  Result Convert(const char *bytes, char *out, size_t size);

 private:
  iconv_t handle_;
};

// NUL-terminated `bytes` in codeset `from`, converted to codeset `to`. Owns its
// storage. Null when the conversion cannot be made: no converter between the
// two, a character `to` cannot show, a byte that is no character of `from`, or
// memory running out. A caller then refuses or asks another way; it never
// shows the bytes unconverted.
class Recoded {
 public:
  Recoded(const char *bytes, const char *from, const char *to);
  ~Recoded();
  Recoded(const Recoded &) = delete;
  Recoded &operator=(const Recoded &) = delete;
  const char *get() const { return text_; }

 private:
  char *text_;
};

}  // namespace trovik

#endif  // TROVIK_PLATFORM_POSIX_ANSWER_H
