// How a store's keys are searched: a linear scan in position order, written
// so that it runs near the speed of the memory it reads.

#ifndef TROVIK_TABLE_SCAN_H
#define TROVIK_TABLE_SCAN_H

#include "table/bytes.h"

namespace trovik {

// Integers are tested eight at a time with no branch per key, which compilers
// turn into vector compares. A key occurs once in a store, so or-ing one more
// than the place of each equal key in a block gives one more than the place
// of the key, or 0 when the block does not hold it.
inline int Scan(const int *keys, int count, int key) {
  const int kBlock = 8;
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    int found = 0;
    for (int j = 0; j < kBlock; ++j) found |= -static_cast<int>(keys[i + j] == key) & (j + 1);
    if (found != 0) return i + found - 1;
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
