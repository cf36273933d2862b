// How a store's key array is laid out and carried from one array to the
// next. An integer store's is the keys alone. A string store's is one block:
// `count` pointers to the keys, which is all the declared layout names and a
// host reading it sees, then the fingerprint of each key in the same order,
// at a place computed from the count. Releasing the block releases both.

#ifndef TROVIK_TABLE_KEY_ARRAY_H
#define TROVIK_TABLE_KEY_ARRAY_H

#include "table/fingerprint.h"
#include "table/kinds.h"

namespace trovik {

// The fingerprints of a string store's keys. Pointers are aligned for the
// 32-bit words that follow them.
TROVIK_INLINE unsigned *FingerprintsOf(char **keys, int count) {
  static_assert(alignof(char *) % alignof(unsigned) == 0, "fingerprints aligned after pointers");
  return reinterpret_cast<unsigned *>(keys + count);
}
TROVIK_INLINE const unsigned *FingerprintsOf(char *const *keys, int count) {
  return reinterpret_cast<const unsigned *>(keys + count);
}

template <class Key>
struct KeyArray;

template <>
struct KeyArray<int> {
  static int *New(int count) { return NewArray<int>(static_cast<Size>(count)); }

  // Copies `n` keys from position `from` of `source` (of `sourceCount` keys)
  // to position `to` of `target` (of `targetCount`).
  static void Carry(int *target, int /*targetCount*/, int to, const int *source,
                    int /*sourceCount*/, int from, int n) {
    CopyElements(target + to, source + from, n);
  }

  static void Put(int *target, int /*targetCount*/, int at, int key) { target[at] = key; }
};

template <>
struct KeyArray<char *> {
  // Pointers, then the fingerprints rounded up to whole pointers.
  static char **New(int count) {
    Size size = static_cast<Size>(count);
    Size fingerprintWords = (size * sizeof(unsigned) + sizeof(char *) - 1) / sizeof(char *);
    return NewArray<char *>(size + fingerprintWords);
  }

  static void Carry(char **target, int targetCount, int to, char *const *source, int sourceCount,
                    int from, int n) {
    CopyElements(target + to, source + from, n);
    CopyElements(FingerprintsOf(target, targetCount) + to,
                 FingerprintsOf(source, sourceCount) + from, n);
  }

  static void Put(char **target, int targetCount, int at, char *key) {
    target[at] = key;
    FingerprintsOf(target, targetCount)[at] = Fingerprint(key);
  }
};

}  // namespace trovik

#endif  // TROVIK_TABLE_KEY_ARRAY_H
