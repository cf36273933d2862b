// The shell's tokens: a line split at blanks, quoted strings unescaped, and
// strings quoted back for replies so that any reply can be typed again.

#include "shell/tokens.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace trovik::shell {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A 32-bit decimal integer: an optional minus and digits only, in range.
bool AsInt(const std::string &word, int &number) {
  size_t digits = word[0] == '-' ? 1 : 0;
  if (digits == word.size()) return false;
  for (size_t i = digits; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
  }
  errno = 0;
  long long value = std::strtoll(word.c_str(), nullptr, 10);
  if (errno == ERANGE || value < -2147483648LL || value > 2147483647LL) return false;
  number = static_cast<int>(value);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the escape at `at` (its backslash) into `text`; `at` ends on its
// last character.
bool ReadEscape(const std::string &line, size_t &at, std::string &text) {
  char kind = at + 1 < line.size() ? line[at + 1] : '\0';
  if (kind == '"' || kind == '\\') {
    text += kind;
    at += 1;
    return true;
  }
  int high = at + 2 < line.size() ? HexDigit(line[at + 2]) : -1;
  int low = at + 3 < line.size() ? HexDigit(line[at + 3]) : -1;
  if (kind != 'x' || high < 0 || low < 0) return false;
  text += static_cast<char>(high * 16 + low);
  at += 3;
  return true;
}

// Reads a quoted string from `at` (just past the opening quote) to its end
// into `text`. Returns what is wrong with it, or null when it was read.
const char *ReadQuoted(const std::string &line, size_t &at, std::string &text) {
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      return nullptr;
    }
    if (c != '\\') {
      text += c;
    } else if (!ReadEscape(line, at, text)) {
      return "unknown escape in a quoted string (only \\\", \\\\ and \\xHH)";
    }
  }
  return "unterminated quoted string";
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 where the byte
// there does not begin one: a stray continuation byte, an overlong form, a
// surrogate, a code point beyond U+10FFFF or a sequence cut short.
size_t SequenceLength(const std::string &text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The second byte's range is narrowed where the lead byte alone would
  // allow an overlong form, a surrogate or too large a code point.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// C0, DEL, and C1 (U+0080..U+009F, which UTF-8 writes as C2 80..C2 9F).
bool IsControl(const std::string &text, size_t at, size_t length) {
  auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

}  // namespace

bool Tokenize(const std::string &line, std::vector<Token> &tokens, std::string &error) {
  tokens.clear();
  size_t at = 0;
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return true;
    Token token{false, 0, std::string()};
    if (line[at] == '"') {
      ++at;
      if (const char *wrong = ReadQuoted(line, at, token.text)) {
        error = wrong;
        return false;
      }
      if (at < line.size() && !IsBlank(line[at])) {
        error = "a quoted string must end its token";
        return false;
      }
    } else {
      size_t end = at;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      token.text = line.substr(at, end - at);
      token.isInt = AsInt(token.text, token.number);
      at = end;
    }
    if (token.text.find('\0') != std::string::npos) {
      error = "a string cannot hold a NUL byte";
      return false;
    }
    tokens.push_back(token);
  }
}

std::string Escape(const std::string &text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t length = SequenceLength(text, at);
    if (length == 0 || IsControl(text, at, length)) {
      // One byte at a time: what follows a bad byte is judged afresh.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
      out += hex;
      ++at;
      continue;
    }
    if (text[at] == '"' || text[at] == '\\') out += '\\';
    out.append(text, at, length);
    at += length;
  }
  return out;
}

std::string Quote(const std::string &text) { return "\"" + Escape(text) + "\""; }

}  // namespace trovik::shell
