// The table's question as tests expect it: written once, in UTF-8, with the
// Windows-1251 bytes the table hands the platform derived from it at compile
// time, so that the Windows hosts, which have no C runtime, hold them as
// constants too.

#ifndef TROVIK_TEST_COMMON_QUESTION_TEXT_H
#define TROVIK_TEST_COMMON_QUESTION_TEXT_H

#include <stddef.h>

namespace trovik::test {

// Stops a constant evaluation at a character Windows-1251 has no place for
// here; never defined.
char NotCyrillic();

// The Windows-1251 bytes of Russian text in UTF-8: ASCII as it is, А to я
// (U+0410 to U+044F) from 0xC0 on, Ё and ё at 0xA8 and 0xB8. NUL-terminated.
// Spelled out rather than asked of iconv, whose converters a cross-built C
// library (the AArch64 tests under qemu) does not have.
template <size_t kSize>
struct Cp1251 {
  char bytes[kSize] = {};

  constexpr explicit Cp1251(const char (&utf8)[kSize]) {
    size_t out = 0;
    for (size_t i = 0; utf8[i] != '\0'; ++i) {
      auto lead = static_cast<unsigned char>(utf8[i]);
      if (lead < 0x80) {
        bytes[out++] = static_cast<char>(lead);
        continue;
      }
      auto next = static_cast<unsigned char>(utf8[i + 1]);
      unsigned code = (lead & 0x1Fu) << 6 | (next & 0x3Fu);
      bytes[out++] = (lead & 0xE0) != 0xC0 || (next & 0xC0) != 0x80 ? NotCyrillic()
                     : code >= 0x410 && code <= 0x44F ? static_cast<char>(0xC0 + (code - 0x410))
                     : code == 0x401                  ? '\xA8'
                     : code == 0x451                  ? '\xB8'
                                                      : NotCyrillic();
      ++i;
    }
  }
};

// What the person reads.
inline constexpr char kQuestionUtf8[] = "Ключ уже существует, заменить значение?";
inline constexpr char kCaptionUtf8[] = "Заполнение";

// What the table hands over.
inline constexpr Cp1251 kQuestionCp1251(kQuestionUtf8);
inline constexpr Cp1251 kCaptionCp1251(kCaptionUtf8);

}  // namespace trovik::test

#endif  // TROVIK_TEST_COMMON_QUESTION_TEXT_H
