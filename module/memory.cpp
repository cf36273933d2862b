// The C routines the module's code calls without a C runtime: the copies and
// fills the compiler emits, and the string length and comparison the table's
// scans use. Built with builtins off, so that the compiler does not recognise
// these loops and turn them into calls to themselves.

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

trovik::Size strlen(const char *text) {
  const char *end = text;
  while (*end != '\0') ++end;
  return static_cast<trovik::Size>(end - text);
}

// Bytes compare as unsigned, as the C library's does.
int strcmp(const char *a, const char *b) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return *x - *y;
}

}  // extern "C"
