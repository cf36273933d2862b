// The 32-bit fingerprint a string store keeps beside each key, so that a scan
// rules most keys out by comparing one word instead of their bytes. Equal
// strings always have equal fingerprints; unequal ones rarely do, and then
// the bytes tell them apart.

#ifndef TROVIK_TABLE_FINGERPRINT_H
#define TROVIK_TABLE_FINGERPRINT_H

#include "table/bytes.h"

namespace trovik {

typedef unsigned long long Word64;

// Unaligned reads within the string, NUL excluded.
TROVIK_INLINE Word64 Read64(const char *at) {
  Word64 word;
  __builtin_memcpy(&word, at, 8);
  return word;
}
TROVIK_INLINE unsigned Read32(const char *at) {
  unsigned word;
  __builtin_memcpy(&word, at, 4);
  return word;
}

// One multiply spreads each bit over the higher ones; folding the high half
// down lets every input bit reach the low 32 bits the fingerprint keeps.
TROVIK_INLINE Word64 Mix(Word64 x) {
  x *= 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 32);
}

// Eight bytes a step, then the last one to eight bytes read as two
// overlapping words (or, below four, the first, middle and last byte), the
// length mixed in first: a handful of multiplies for a short key.
TROVIK_INLINE unsigned Fingerprint(const char *text) {
  Size left = StringLength(text);
  Word64 hash = Mix(left);
  for (; left > 8; left -= 8, text += 8) hash = Mix(hash ^ Read64(text));
  Word64 tail = 0;
  if (left >= 4) {
    tail = Read32(text) | Word64(Read32(text + left - 4)) << 32;
  } else if (left > 0) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    tail = bytes[0] | Word64(bytes[left / 2]) << 8 | Word64(bytes[left - 1]) << 16;
  }
  return static_cast<unsigned>(Mix(hash ^ tail));
}

}  // namespace trovik

#endif  // TROVIK_TABLE_FINGERPRINT_H
