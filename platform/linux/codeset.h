// Text between codesets, through the C library's iconv: the table's
// Windows-1251 into what a question is shown in, and what the person types
// back into UTF-8.

#ifndef TROVIK_PLATFORM_LINUX_CODESET_H
#define TROVIK_PLATFORM_LINUX_CODESET_H

#include <iconv.h>
#include <stddef.h>

namespace trovik {

// The iconv name of the table's codeset.
inline constexpr char kWindows1251[] = "CP1251";

// A conversion's two codesets by their iconv names, from `from` to `to`. One
// argument, so that the two cannot be swapped.
struct Codesets {
  const char *from;
  const char *to;
};

// An iconv converter between two codesets, owned.
class Converter {
 public:
  explicit Converter(const Codesets &codesets);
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
  Recoded(const char *bytes, const Codesets &codesets);
  ~Recoded();
  Recoded(const Recoded &) = delete;
  Recoded &operator=(const Recoded &) = delete;
  const char *get() const { return text_; }

 private:
  char *text_;
};

}  // namespace trovik

#endif  // TROVIK_PLATFORM_LINUX_CODESET_H
