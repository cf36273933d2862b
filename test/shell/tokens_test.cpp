// The shell's command language: what a line reads as, and how a string is
// shown so that it reads back as itself.

#include "shell/tokens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "test/common/cases.h"

namespace trovik::shell {
namespace {

using test::CaseName;

// The one token `line` must read as.
Token ReadOne(const std::string &line) {
  std::vector<Token> tokens;
  std::string error;
  EXPECT_TRUE(Tokenize(line, tokens, error)) << line << ": " << error;
  EXPECT_EQ(tokens.size(), 1u) << line;
  // ASSERT cannot be used in a function that returns a value, so a line without tokens is reported
  // and then answered with a token reading "(none)", and no empty vector is indexed.
  return tokens.empty() ? Token{false, 0, "(none)"} : tokens[0];
}

// The round trip of `text` through Quote and Tokenize. The token must be a string even where the
// text is all digits: "5" in quotes reads as text, and not as the integer 5.
void ExpectReadsBack(const std::string &text) {
  Token token = ReadOne(Quote(text));
  EXPECT_FALSE(token.isInt) << Quote(text);
  EXPECT_EQ(token.text, text) << Quote(text);
}

std::string Hex(unsigned char byte) {
  // Room for the backslash, the x, two digits and the closing NUL: 0x9B becomes \x9B. The
  // parameter is unsigned, so a byte from 0x80 up is not widened to a negative int with more
  // digits.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  return hex;
}

// A byte on its own is printable only as printable ASCII: anything from 0x80
// up is a fragment of UTF-8 when alone.
TEST(ShellQuote, EveryByteAloneIsShownPrintablyAndReadsBack) {
  // From 1, as a NUL has no spelling: \x00 is refused, as kRefused shows below.
  for (int b = 1; b < 256; ++b) {
    std::string text(1, static_cast<char>(b));
    std::string shown = b == '"' || b == '\\'   ? "\\" + text
                        : b >= 0x20 && b < 0x7F ? text
                                                : Hex(static_cast<unsigned char>(b));
    EXPECT_EQ(Quote(text), "\"" + shown + "\"") << "byte " << b;
    ExpectReadsBack(text);
  }
}

TEST(ShellQuote, AnyBytesReadBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  ExpectReadsBack(all);
  std::mt19937 random(13);
  // Over int, since the standard does not define this distribution for character types; both ends
  // are included.
  std::uniform_int_distribution<int> byte(1, 255);
  // Lengths go from 0 to 16 in turn, so the empty string is tried too.
  for (int round = 0; round < 1000; ++round) {
    std::string text(static_cast<size_t>(round % 17), ' ');
    for (char &c : text) c = static_cast<char>(byte(random));
    ExpectReadsBack(text);
  }
}

struct Shown {
  const char *name;
  std::string text;
  std::string escaped;
};

void PrintTo(const Shown &c, std::ostream *out) { *out << c.name; }

// Reading resumes at the byte after a bad one: in D0 D0 9A the first D0 lacks its continuation and
// becomes \xD0, while D0 9A is kept as one letter. In a C++ literal a hex digit right after a hex
// escape would join that escape, so the ASCII that follows one here is a character such as z or [.
const Shown kShown[] = {
    {"Cyrillic", "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87", "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87"},
    {"first after C1, U+00A0", "\xC2\xA0", "\xC2\xA0"},
    {"last two-byte, U+07FF", "\xDF\xBF", "\xDF\xBF"},
    {"first three-byte, U+0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {"before the surrogates, U+D7FF", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"first four-byte, U+10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    {"last code point, U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"C1 first, U+0080", "\xC2\x80", "\\xC2\\x80"},
    {"C1 CSI, U+009B", "a\xC2\x9Bz", "a\\xC2\\x9Bz"},
    {"C1 last, U+009F", "\xC2\x9F", "\\xC2\\x9F"},
    {"C0 and DEL", "\x01\x1B[m\x7F", "\\x01\\x1B[m\\x7F"},
    {"stray continuation", "\x80\xBF", "\\x80\\xBF"},
    {"overlong two-byte", "\xC0\xAF\xC1\xBF", "\\xC0\\xAF\\xC1\\xBF"},
    {"overlong three-byte", "\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},
    {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"no such lead byte", "\xF5\x80\x80\x80\xFF", "\\xF5\\x80\\x80\\x80\\xFF"},
    {"cut short by the end", "\xE2\x82", "\\xE2\\x82"},
    {"cut short by ASCII", "\xF0\x9F\x98z", "\\xF0\\x9F\\x98z"},
    {"bad byte, then a good sequence", "\xD0\xD0\x9A", "\\xD0\xD0\x9A"},
    {"quote and backslash", "say \"\\\"", "say \\\"\\\\\\\""},
};

class Escaped : public ::testing::TestWithParam<Shown> {};

TEST_P(Escaped, ShowsPrintableUtf8AsIsAndReadsBack) {
  EXPECT_EQ(Escape(GetParam().text), GetParam().escaped);
  ExpectReadsBack(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Shell, Escaped, ::testing::ValuesIn(kShown), CaseName<Shown>);

struct Read {
  const char *name;
  const char *line;
  bool isInt;
  int number;  // when isInt
  // Compared for integers too: the token keeps its spelling, so 007 has the number 7 and the text
  // 007.
  std::string text;
};

void PrintTo(const Read &r, std::ostream *out) { *out << r.name; }

// A bare word with digits stays a string when anything else is mixed in or the value does not fit
// in int, as with 2147483648. That literal is also why the least integer is written as a
// subtraction.
const Read kRead[] = {
    {"integer", "7", true, 7, "7"},
    {"leading zeros", "007", true, 7, "007"},
    {"minus zero", "-0", true, 0, "-0"},
    {"least integer", "-2147483648", true, -2147483647 - 1, "-2147483648"},
    {"every digit", "-1234567890", true, -1234567890, "-1234567890"},
    {"nines", "999", true, 999, "999"},
    {"a lone minus a string", "-", false, 0, "-"},
    {"minus and a letter a string", "-a", false, 0, "-a"},
    {"a carriage return ends a token", "7\r", true, 7, "7"},
    {"beyond the integers a string", "2147483648", false, 0, "2147483648"},
    {"quoted digits a string", "\"5\"", false, 0, "5"},
    {"digits and letters a string", "7a", false, 0, "7a"},
    {"hex escapes of either case", "\"\\x41\\x6a\"", false, 0, "Aj"},
    {"hex escapes making UTF-8", "\"\\xd0\\x9A\"", false, 0, "\xD0\x9A"},
    {"escaped backslash before x", "\"\\\\x41\"", false, 0, "\\x41"},
    {"escaped quote", "\"a\\\"b\"", false, 0, "a\"b"},
    {"empty string", "\"\"", false, 0, ""},
};

class Reads : public ::testing::TestWithParam<Read> {};

TEST_P(Reads, OneToken) {
  const Read &r = GetParam();
  Token token = ReadOne(r.line);
  EXPECT_EQ(token.isInt, r.isInt);
  if (r.isInt) {
    EXPECT_EQ(token.number, r.number);
  }
  EXPECT_EQ(token.text, r.text);
}

INSTANTIATE_TEST_SUITE_P(Shell, Reads, ::testing::ValuesIn(kRead), CaseName<Read>);

// Spaces, tabs and carriage returns separate tokens, so a line of a file with
// CRLF line ends reads as the same line without its CR.
TEST(ShellTokens, BlanksSeparateTokens) {
  for (const char *line :
       {"set 1 \"v\"", " set\t1\t\"v\" ", "set 1 \"v\"\r", "\rset\r1 \t\"v\"\r\r"}) {
    std::vector<Token> tokens;
    std::string error;
    // ASSERT, since the checks below index three tokens. Quote in the messages makes tabs and
    // carriage returns visible, as \x09 and \x0D.
    ASSERT_TRUE(Tokenize(line, tokens, error)) << Quote(line) << ": " << error;
    ASSERT_EQ(tokens.size(), 3u) << Quote(line);
    EXPECT_EQ(tokens[0].text, "set") << Quote(line);
    EXPECT_TRUE(tokens[1].isInt && tokens[1].number == 1) << Quote(line);
    EXPECT_FALSE(tokens[2].isInt) << Quote(line);
    EXPECT_EQ(tokens[2].text, "v") << Quote(line);
  }
}

struct Refused {
  const char *name;
  const char *line;
};

void PrintTo(const Refused &r, std::ostream *out) { *out << r.name; }

// A hex escape needs two hex digits: \x4 and \x4g are refused, though \x41 reads as A. The last
// row ends in a single backslash, with nothing after it to escape and no closing quote.
const Refused kRefused[] = {
    {"unterminated", "\"open"},
    {"unknown escape", "\"\\q\""},
    {"unknown escape before hex digits", "\"\\q41\""},
    {"hex escape without digits", "\"\\x\""},
    {"hex escape with one digit", "\"\\x4\""},
    {"hex escape with a letter beyond f", "\"\\x4g\""},
    {"hex escape beginning beyond F", "\"\\xG0\""},
    {"NUL by escape", "\"\\x00\""},
    {"NUL by escape inside", "\"a\\x00b\""},
    {"quote glued to a word", "\"a\"b"},
    {"backslash at the end", "\"end\\"},
};

class Refuses : public ::testing::TestWithParam<Refused> {};

TEST_P(Refuses, WithAnError) {
  std::vector<Token> tokens;
  std::string error;
  // Only the refusal and a non-empty error are required; the wording of the error and what is left
  // in the tokens are free.
  EXPECT_FALSE(Tokenize(GetParam().line, tokens, error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Shell, Refuses, ::testing::ValuesIn(kRefused), CaseName<Refused>);

}  // namespace
}  // namespace trovik::shell
