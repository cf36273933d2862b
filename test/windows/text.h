// What the table's question says, and comparing text, for the test hosts.

#ifndef TROVIK_TEST_WINDOWS_TEXT_H
#define TROVIK_TEST_WINDOWS_TEXT_H

#include "test/common/question_text.h"

namespace trovik::test::windows {

// The question as the table hands it over, in Windows-1251 bytes.
inline constexpr const char *kQuestion = kQuestionCp1251;
inline constexpr const char *kCaption = kCaptionCp1251;

// What the person reads, under every code page.
inline constexpr wchar_t kQuestionRead[] = L"Ключ уже существует, заменить значение?";
inline constexpr wchar_t kCaptionRead[] = L"Заполнение";

// Equal up to and including the terminator; a null string equals nothing.
template <class Char>
bool SameText(const Char *a, const Char *b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace trovik::test::windows

#endif  // TROVIK_TEST_WINDOWS_TEXT_H
