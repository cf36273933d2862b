// The answer a person types at the terminal: the line, in UTF-8, folded and
// looked up among the words of consent and refusal. Apart from the terminal,
// so that the words can be checked on their own.

#ifndef TROVIK_PLATFORM_LINUX_ANSWER_WORD_H
#define TROVIK_PLATFORM_LINUX_ANSWER_WORD_H

#include <stddef.h>
#include <string.h>

#include "platform/words.h"

namespace trovik {

enum class AnswerWord { kConsent, kRefusal, kNone };

// The answer word in place: blanks trimmed, lower-cased for ASCII and for the
// basic Cyrillic capitals in UTF-8 (А..П is D0 90..9F, lower D0 B0..BF;
// Р..Я is D0 A0..AF, lower D1 80..8F). Returns its start.
inline char *FoldAnswerWord(char *line) {
  while (*line == ' ' || *line == '\t') ++line;
  size_t size = strlen(line);
  while (size > 0 && strchr(" \t\r", line[size - 1]) != nullptr) line[--size] = '\0';
  for (unsigned char *c = reinterpret_cast<unsigned char *>(line); *c != 0; ++c) {
    if (*c >= 'A' && *c <= 'Z') {
      *c = static_cast<unsigned char>(*c - 'A' + 'a');
    } else if (c[0] == 0xD0 && c[1] >= 0x90 && c[1] <= 0x9F) {
      c[1] = static_cast<unsigned char>(c[1] + 0x20);
      ++c;
    } else if (c[0] == 0xD0 && c[1] >= 0xA0 && c[1] <= 0xAF) {
      c[0] = 0xD1;
      c[1] = static_cast<unsigned char>(c[1] - 0x20);
      ++c;
    }
  }
  return line;
}

// What a line typed in UTF-8 answers, folded in place (the words and why
// they are these: platform/words.h).
inline AnswerWord TakeAnswerWord(char *line) {
  const char *word = FoldAnswerWord(line);
  for (const char *yes : words::kYesWords) {
    if (strcmp(word, yes) == 0) return AnswerWord::kConsent;
  }
  for (const char *no : words::kNoWords) {
    if (strcmp(word, no) == 0) return AnswerWord::kRefusal;
  }
  return AnswerWord::kNone;
}

}  // namespace trovik

#endif  // TROVIK_PLATFORM_LINUX_ANSWER_WORD_H
