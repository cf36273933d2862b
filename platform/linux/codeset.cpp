// codeset.h over iconv: a conversion from the initial shift state to its
// end, into a block grown until the whole text fits, so that no text is ever
// shown cut short.

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/linux/codeset.h"

namespace {

const iconv_t kNoConverter =
    reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's failure value
const size_t kIconvFailed = static_cast<size_t>(-1);

}  // namespace

trovik::Converter::Converter(const Codesets &codesets)
    : handle_(iconv_open(codesets.to, codesets.from)) {}

trovik::Converter::~Converter() {
  if (ok()) iconv_close(handle_);
}

bool trovik::Converter::ok() const { return handle_ != kNoConverter; }

// All of `bytes`, then the return to the initial shift state that stateful
// codesets need at the end; the terminator's byte is kept back throughout.
trovik::Converter::Result trovik::Converter::Convert(const char *bytes, char *out, size_t size) {
  if (size == 0) return Result::kNoRoom;
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // from the initial state
  char *from = const_cast<char *>(bytes);              // iconv's signature; it only reads
  size_t left = strlen(bytes);
  char *to = out;
  size_t room = size - 1;
  if (iconv(handle_, &from, &left, &to, &room) == kIconvFailed ||
      iconv(handle_, nullptr, nullptr, &to, &room) == kIconvFailed) {
    return errno == E2BIG ? Result::kNoRoom : Result::kInvalid;
  }
  *to = '\0';
  return Result::kDone;
}

// Tried in a block the size of the input, then in ever larger ones.
trovik::Recoded::Recoded(const char *bytes, const Codesets &codesets) : text_(nullptr) {
  Converter converter(codesets);
  if (!converter.ok()) return;
  for (size_t size = strlen(bytes) + 1; size <= SIZE_MAX / 2; size *= 2) {
    char *block = static_cast<char *>(malloc(size));
    if (block == nullptr) return;
    Converter::Result result = converter.Convert(bytes, block, size);
    if (result == Converter::Result::kDone) {
      text_ = block;
      return;
    }
    free(block);
    if (result != Converter::Result::kNoRoom) return;
  }
}

trovik::Recoded::~Recoded() { free(text_); }
