// How a store's keys are searched: a linear scan in position order, written
// so that it runs near the speed of the memory it reads.

#ifndef TROVIK_TABLE_SCAN_H
#define TROVIK_TABLE_SCAN_H

#include "table/bytes.h"

namespace trovik {

// Integers are tested eight at a time with no branch per key, which compilers
// turn into vector compares. A key occurs once in a store, so the positions of
// the equal keys of a block, or-ed together, are the position of the key.
inline int Scan(const int *keys, int count, int key) {
  const int kBlock = 8;
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    int hit = 0;
    int at = 0;
    for (int j = 0; j < kBlock; ++j) {
      int equal = -static_cast<int>(keys[i + j] == key);  // all ones or zero
      hit |= equal;
      at |= equal & j;
    }
    if (hit != 0) return i + at;
  }
  for (; i < count; ++i) {
    if (keys[i] == key) return i;
  }
  return -1;
}

// Strings are told apart by their first byte before the rest is compared:
// most keys of a scan differ there, and reading it needs no call.
inline int Scan(char *const *keys, int count, const char *key) {
  char first = key[0];
  for (int i = 0; i < count; ++i) {
    if (keys[i][0] == first && StringsEqual(keys[i], key)) return i;
  }
  return -1;
}

}  // namespace trovik

#endif  // TROVIK_TABLE_SCAN_H
