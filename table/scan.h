// How a store's keys are searched: a linear scan in position order that
// returns the first equal key. Integer keys, and the fingerprints of string
// keys, are compared sixteen, eight or four at a time with explicit vector
// code (table/vector.h), so the speed does not hang on what an optimiser makes
// of a loop; a plain loop serves where the target has no vector unit or the
// build asks for it (TROVIK_VECTOR_SCAN=OFF).

#ifndef TROVIK_TABLE_SCAN_H
#define TROVIK_TABLE_SCAN_H

#include "table/key_array.h"
#include "table/probe.h"
#include "table/vector.h"

namespace trovik {

// The words a search covers: positions `from` to `count` - 1 of `words`, an
// array of `count`. One argument, so a count and a start cannot be swapped.
// REQUIRES: 0 <= from <= count.
struct WordRange {
  const unsigned *words;
  int count;
  int from;
};

// The first position of `range` whose word equals `value`, or -1.
TROVIK_INLINE int FindPlain(const WordRange &range, unsigned value) {
  for (int i = range.from; i < range.count; ++i) {
    if (range.words[i] == value) return i;
  }
  return -1;
}

// Groups of kWords words from position `at` while that many remain; then,
// when the array holds at least kWords, its last kWords once, leaving out the
// words already compared. True when that settles the search, with `found`
// the position or -1; false when the array is too short for such a group and
// `at` is where a smaller one goes on. Nothing outside the array is read.
template <class Isa, int kWords>
TROVIK_INLINE bool ScanGroups(const unsigned *words, int count, const typename Isa::Probe &probe,
                              int &at, int &found) {
  for (; count - at >= kWords; at += kWords) {
    auto equal = Isa::Match(words + at, probe, Words<kWords>());
    if (equal.any()) {
      found = at + equal.First();
      return true;
    }
  }
  if (at == count) {
    found = -1;
    return true;
  }
  if (count < kWords) return false;
  int last = count - kWords;
  auto equal = Isa::Match(words + last, probe, Words<kWords>()).After(at - last);
  found = equal.any() ? last + equal.First() : -1;
  return true;
}

// The same search with the vector compares of `Isa`: by sixteen words, and
// an array of fewer by eight, then four, then word by word. A store of up to
// sixteen keys costs one or two compares.
template <class Isa>
TROVIK_INLINE int FindVector(const WordRange &range, unsigned value) {
  const typename Isa::Probe probe(value);
  const unsigned *words = range.words;
  int count = range.count;
  int at = range.from;
  int found;
  if (ScanGroups<Isa, 16>(words, count, probe, at, found)) return found;
  if (ScanGroups<Isa, 8>(words, count, probe, at, found)) return found;
  if (ScanGroups<Isa, 4>(words, count, probe, at, found)) return found;
  return FindPlain(WordRange{words, count, at}, value);
}

// What the stores use: the vector scan where there is one.
TROVIK_INLINE int FindWord(const WordRange &range, unsigned value) {
#if defined(TROVIK_VECTOR_ISA)
  return FindVector<TROVIK_VECTOR_ISA>(range, value);
#else
  return FindPlain(range, value);
#endif
}

// An int and the unsigned of its bits are equal exactly when the ints are,
// and may be read through each other's type.
TROVIK_INLINE int Scan(const int *keys, int count, const Probe<int> &probe) {
  return FindWord(WordRange{reinterpret_cast<const unsigned *>(keys), count, 0},
                  static_cast<unsigned>(probe.key));
}

// Strings by their fingerprints first, with the same word scan; the bytes
// only of a key whose fingerprint is the probe's, and on to the next such
// key when they differ.
TROVIK_INLINE int Scan(char *const *keys, int count, const Probe<char *> &probe) {
  const unsigned *fingerprints = FingerprintsOf(keys, count);
  unsigned wanted = probe.fingerprint;
  for (int at = FindWord(WordRange{fingerprints, count, 0}, wanted); at >= 0;
       at = FindWord(WordRange{fingerprints, count, at + 1}, wanted)) {
    if (StringsEqual(keys[at], probe.key)) return at;
  }
  return -1;
}

}  // namespace trovik

#endif  // TROVIK_TABLE_SCAN_H
