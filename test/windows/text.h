// What the table's question says, and comparing text, for the test hosts.

#ifndef TROVIK_TEST_WINDOWS_TEXT_H
#define TROVIK_TEST_WINDOWS_TEXT_H

namespace trovik::test::windows {

// The question as the table hands it over, in Windows-1251 bytes: "Ключ уже
// существует, заменить значение?" under "Заполнение".
inline constexpr char kQuestion[] =
    "\xCA\xEB\xFE\xF7 \xF3\xE6\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2, "
    "\xE7\xE0\xEC\xE5\xED\xE8\xF2\xFC \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5?";
inline constexpr char kCaption[] = "\xC7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5";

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
