// The question's words, written once in UTF-8: what the table asks, and what
// the Linux question adds (the terminal's prompts, the answers it takes, the
// dialog's buttons). The table hands the platform the text and caption in
// Windows-1251, the bytes every Windows host has always been shown; they are
// made here from the UTF-8 at compile time, so the module, which has no C
// runtime, holds them as constants, and no build needs an iconv that knows
// Windows-1251 to state them.

#ifndef TROVIK_PLATFORM_WORDS_H
#define TROVIK_PLATFORM_WORDS_H

#include <stddef.h>

namespace trovik {

// Stops a constant evaluation at a character Windows-1251 has no place for
// here; never defined.
char NotCyrillic();

// The Windows-1251 bytes of Russian text in UTF-8: ASCII as it is, А to я
// (U+0410 to U+044F) from 0xC0 on, Ё and ё at 0xA8 and 0xB8. NUL-terminated.
// Any other character fails to compile.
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

// A question: its text and caption, NUL-terminated, in the codeset the code
// that holds it names. One argument, so that the two cannot be swapped.
struct Question {
  const char *text;
  const char *caption;
};

namespace words {

// The question the table puts before it replaces a value.
inline constexpr char kText[] = "Ключ уже существует, заменить значение?";
inline constexpr char kCaption[] = "Заполнение";
inline constexpr Cp1251 kTextCp1251(kText);
inline constexpr Cp1251 kCaptionCp1251(kCaption);

// The terminal's prompt after the text, and its question again after a line
// that is no answer. Windows-1251, as the text, so that one converter turns
// all of them into the terminal's codeset.
inline constexpr Cp1251 kPromptCp1251(" [Да/нет] ");
inline constexpr Cp1251 kAgainCp1251("Да или нет? ");

// The answers the terminal takes, folded to lower case. An empty line, Enter
// alone, consents. `y` alone is no answer: its key types н, refusal, in the
// Cyrillic layout, so a person who reads [Да/нет] and answers н with the Latin
// layout active would consent; no other word here is one key that means the
// opposite in the other layout.
inline constexpr const char *kYesWords[] = {"", "yes", "д", "да"};
inline constexpr const char *kNoWords[] = {"n", "no", "н", "нет"};

// The dialog's buttons, with their mnemonics (Alt+Н, Alt+Д).
inline constexpr char kNoButton[] = "_Нет";
inline constexpr char kYesButton[] = "_Да";

}  // namespace words
}  // namespace trovik

#endif  // TROVIK_PLATFORM_WORDS_H
