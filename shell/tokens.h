// The shell's command language: a line is split into tokens, each either a
// 32-bit decimal integer or a string. A double-quoted token is always a
// string, so "5" is the string made of the digit 5. Its escapes are \" for
// a quote, \\ for a backslash and \xHH for the byte HH.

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

// `text` with `"` and `\` escaped and, as \xHH, every byte that is not
// printable UTF-8: control bytes (C0, DEL and the UTF-8 forms of C1) and
// bytes that are not part of a well-formed UTF-8 sequence.
std::string Escape(const std::string &text);

// A string as the shell shows it: escaped and in quotes, so that Tokenize
// reads it back as the same string.
std::string Quote(const std::string &text);

}  // namespace trovik::shell

#endif  // TROVIK_SHELL_TOKENS_H
