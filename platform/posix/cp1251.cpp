// Text between codesets through the C library's iconv: the table's
// Windows-1251 into what the question is shown in, and back from what the
// person types.

#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/posix/answer.h"

namespace {

const iconv_t kNoConverter =
    reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's failure value
const size_t kIconvFailed = static_cast<size_t>(-1);

// Doubles the block, keeping its contents; false, with the block still owned
// by the caller, when memory runs out.
bool Grow(char **block, size_t *capacity) {
  if (*capacity > SIZE_MAX / 2) return false;
  char *grown = static_cast<char *>(realloc(*block, *capacity * 2));
  if (grown == nullptr) return false;
  *block = grown;
  *capacity *= 2;
  return true;
}

// All of `bytes`, then the return to the initial shift state that stateful
// codesets need at the end. A malloc'd NUL-terminated copy, or null.
char *Convert(iconv_t converter, const char *bytes) {
  size_t left = strlen(bytes);
  size_t capacity = left + 1;  // grows while iconv asks for room
  char *out = static_cast<char *>(malloc(capacity));
  if (out == nullptr) return nullptr;
  char *from = const_cast<char *>(bytes);  // iconv's signature; it only reads
  size_t used = 0;
  bool ending = false;
  for (;;) {
    char *to = out + used;
    size_t room = capacity - 1 - used;  // the terminator's byte is kept back
    size_t result = ending ? iconv(converter, nullptr, nullptr, &to, &room)
                           : iconv(converter, &from, &left, &to, &room);
    used = static_cast<size_t>(to - out);
    if (result != kIconvFailed) {
      if (ending) break;
      ending = true;
    } else if (errno != E2BIG || !Grow(&out, &capacity)) {
      free(out);  // a byte without a character, a cut sequence, or no memory
      return nullptr;
    }
  }
  out[used] = '\0';
  return out;
}

}  // namespace

trovik::Recoded::Recoded(const char *bytes, const char *from, const char *to) : text_(nullptr) {
  iconv_t converter = iconv_open(to, from);
  if (converter == kNoConverter) return;
  text_ = Convert(converter, bytes);
  iconv_close(converter);
}

trovik::Recoded::~Recoded() { free(text_); }
