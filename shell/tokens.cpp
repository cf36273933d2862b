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

// Reads a quoted string from `at` (just past the opening quote) to its end.
bool ReadQuoted(const std::string &line, size_t &at, std::string &text, std::string &error) {
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c == '\\') {
      char next = at + 1 < line.size() ? line[at + 1] : '\0';
      if (next != '"' && next != '\\') {
        error = "unknown escape in a quoted string (only \\\" and \\\\)";
        return false;
      }
      ++at;
      c = next;
    }
    text += c;
  }
  error = "unterminated quoted string";
  return false;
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
      if (!ReadQuoted(line, at, token.text, error)) return false;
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

std::string Quote(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace trovik::shell
