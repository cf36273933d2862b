// Windows-1251 to UTF-8 through the C library's iconv.

#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include "platform/posix/answer.h"

trovik::Utf8::Utf8(const char *cp1251) : text_(nullptr) {
  size_t size = strlen(cp1251);
  size_t left = size;
  size_t room = size * 3;  // no Windows-1251 character needs more
  text_ = static_cast<char *>(malloc(room + 1));
  if (text_ == nullptr) return;
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  iconv_t none =
      reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's failure value
  char *from = const_cast<char *>(cp1251);  // iconv's signature; it only reads
  char *to = text_;
  bool converted = cd != none && iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1);
  if (cd != none) iconv_close(cd);
  if (converted) {
    *to = '\0';
  } else {
    memcpy(text_, cp1251, size + 1);  // no converter, or 0x98: show the bytes as they are
  }
}

trovik::Utf8::~Utf8() { free(text_); }
