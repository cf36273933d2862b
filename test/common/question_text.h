// The table's question as tests expect it, spelled here apart from the
// product's own words (platform/words.h), so that the tests check those: what
// the person reads in UTF-8, and the Windows-1251 bytes the table hands the
// platform, written out byte by byte.

#ifndef TROVIK_TEST_COMMON_QUESTION_TEXT_H
#define TROVIK_TEST_COMMON_QUESTION_TEXT_H

namespace trovik::test {

// What the person reads.
inline constexpr char kQuestionUtf8[] = "Ключ уже существует, заменить значение?";
inline constexpr char kCaptionUtf8[] = "Заполнение";

// What the table hands over.
inline constexpr char kQuestionCp1251[] =
    "\xCA\xEB\xFE\xF7 \xF3\xE6\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2, "
    "\xE7\xE0\xEC\xE5\xED\xE8\xF2\xFC \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5?";
inline constexpr char kCaptionCp1251[] = "\xC7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5";

}  // namespace trovik::test

#endif  // TROVIK_TEST_COMMON_QUESTION_TEXT_H
