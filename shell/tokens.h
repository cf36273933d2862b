// The shell's command language: a line is split into tokens, each either a
// 32-bit decimal integer or a string. A double-quoted token is always a
// string (with \" and \\ escapes), so "5" is the string made of the digit 5.

#ifndef TROVIK_SHELL_TOKENS_H
#define TROVIK_SHELL_TOKENS_H

#include <string>
#include <vector>

namespace trovik::shell {

struct Token {
  bool isInt;
  int number;        // when isInt
  std::string text;  // the string, or the integer as written
};

// Splits `line` into tokens. False, with `error` set, for an unterminated
// quote, an unknown escape or a NUL byte.
bool Tokenize(const std::string &line, std::vector<Token> &tokens, std::string &error);

// A string as the shell shows it: quoted, `"` and `\` escaped, control bytes
// as \xNN.
std::string Quote(const std::string &text);

}  // namespace trovik::shell

#endif  // TROVIK_SHELL_TOKENS_H
