// The memory routines the compiler emits calls to, for copies of arrays and
// for zeroed or copied objects. Built with builtins off, so that the compiler
// does not recognise these loops and turn them into calls to themselves.

#include "table/bytes.h"

extern "C" {

void *memcpy(void *to, const void *from, trovik::Size size) {
  unsigned char *out = static_cast<unsigned char *>(to);
  const unsigned char *in = static_cast<const unsigned char *>(from);
  while (size-- != 0) *out++ = *in++;
  return to;
}

void *memset(void *to, int byte, trovik::Size size) {
  unsigned char *out = static_cast<unsigned char *>(to);
  while (size-- != 0) *out++ = static_cast<unsigned char>(byte);
  return to;
}

}  // extern "C"
