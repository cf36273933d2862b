// How a store's key array is laid out and carried from one array to the
// next. An integer store's is the keys alone. A string store's is one block:
// `count` pointers to the keys, which is all the declared layout names and a
// host reading it sees, then the fingerprint of each key in the same order,
// at a place computed from the count. Releasing the block releases both.

#ifndef TROVIK_TABLE_KEY_ARRAY_H
#define TROVIK_TABLE_KEY_ARRAY_H

#include "table/bytes.h"
#include "table/fingerprint.h"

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

// Where Carry and Put write: position `at` onward of `keys`, an array of
// `count` keys.
template <class Key>
struct Destination {
  Key *keys;
  int count;
  int at;
};

// Where Carry reads: position `from` onward of `keys`, an array of `count`.
template <class Key>
struct Origin {
  Key const *keys;
  int count;
  int from;
};

template <class Key>
struct KeyArray;

template <>
struct KeyArray<int> {
  static int *New(int count) { return NewArray<int>(static_cast<Size>(count)); }

  // Copies `n` keys from `source` to `target`.
  static void Carry(const Destination<int> &target, const Origin<int> &source, int n) {
    CopyElements(target.keys + target.at, source.keys + source.from, n);
  }

  static void Put(const Destination<int> &target, int key) { target.keys[target.at] = key; }
};

template <>
struct KeyArray<char *> {
  // Pointers, then the fingerprints rounded up to whole pointers.
  static char **New(int count) {
    Size size = static_cast<Size>(count);
    Size fingerprintWords = (size * sizeof(unsigned) + sizeof(char *) - 1) / sizeof(char *);
    return NewArray<char *>(size + fingerprintWords);
  }

  static void Carry(const Destination<char *> &target, const Origin<char *> &source, int n) {
    CopyElements(target.keys + target.at, source.keys + source.from, n);
    CopyElements(FingerprintsOf(target.keys, target.count) + target.at,
                 FingerprintsOf(source.keys, source.count) + source.from, n);
  }

  static void Put(const Destination<char *> &target, char *key) {
    target.keys[target.at] = key;
    FingerprintsOf(target.keys, target.count)[target.at] = Fingerprint(key);
  }
};

}  // namespace trovik

#endif  // TROVIK_TABLE_KEY_ARRAY_H
