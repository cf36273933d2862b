// How a store's keys are searched: a linear scan in position order that
// returns the first equal key. Integer keys, and the fingerprints of string
// keys, are compared 64, 32, sixteen, eight or four at a time with explicit
// vector code (table/vector.h), so the speed does not hang on what an
// optimiser makes of a loop; a plain loop serves where the target has no
// vector unit or the build asks for it (TROVIK_VECTOR_SCAN=OFF).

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

// The last kWords words of the array, less those before `range.from`: the
// position of the first equal one, or -1.
// REQUIRES: count - kWords <= from < count.
template <class Isa, int kWords>
TROVIK_INLINE int FindInLast(const WordRange &range, const typename Isa::Probe &probe) {
  int last = range.count - kWords;
  auto equal = Isa::Match(range.words + last, probe, Words<kWords>()).After(range.from - last);
  return equal.any() ? last + equal.First() : -1;
}

// A search with fewer than eight words left from `at`: the array's last
// eight once where it has as many, else groups of four and the last four,
// and below four words the plain loop.
template <class Isa>
TROVIK_INLINE int FindInFew(const WordRange &range, const typename Isa::Probe &probe,
                            unsigned value) {
  const unsigned *words = range.words;
  int count = range.count;
  int at = range.from;
  if (at == count) return -1;
  if (count >= 8) return FindInLast<Isa, 8>(range, probe);
  if (count - at >= 4) {
    auto equal = Isa::Match(words + at, probe, Words<4>());
    if (equal.any()) return at + equal.First();
    at += 4;
    if (at == count) return -1;
  }
  if (count >= 4) return FindInLast<Isa, 4>(WordRange{words, count, at}, probe);
  return FindPlain(WordRange{words, count, at}, value);
}

// The equal words among 64, as two masks of 32.
template <class Isa>
using MaskOf64 = MaskPair<decltype(Isa::Match(nullptr, typename Isa::Probe(0u), Words<32>()))>;

template <class Isa>
TROVIK_INLINE MaskOf64<Isa> Match64(const unsigned *words, const typename Isa::Probe &probe) {
  static_assert(MaskOf64<Isa>::kSize == 64, "a step is its 64 words");
  return {Isa::Match(words, probe, Words<32>()), Isa::Match(words + 32, probe, Words<32>())};
}

// The search after the first eight words, at least one word left: 64 words
// a step, then what is left of them, under 64 words, by groups of 32 and 16
// and the array's last sixteen (or eight) once, leaving out the words
// already compared. Nothing outside the array is read.
//
// Out of line: its loop takes registers (on x64 Windows, vector registers a
// callee saves) that a search the first group settles would otherwise save
// and restore on every call. The range by value: two registers where the
// calling convention allows.
//
// A step is the compares and little else: sixteen loads and compares, the
// masks of four groups of sixteen, one branch for all of them and the loop's
// own two to five instructions, however a compiler counts. With a step of
// sixteen words (18 instructions, a fifth of them the counting), the same
// instructions took 3 cycles a step in some builds and 4 in others, by where
// the loop happened to lie: 32 or 42 ns for the last of 512 keys among GCC
// and Clang at -O2, -O3 and -Os and the 64-bit DLL, with nothing in the code
// to tell them apart. At 64 words a step, the compares set the pace and the
// builds stay within about a tenth of each other (docs/performance.md).
//
// The loop is written in the shape every compiler keeps at every level: its
// test at the foot, a found key leaving by `break`, and a guard unlike that
// test. GCC at -Os copies no loop header, so a `for` loop kept its test at
// the head with a jump back from the foot, and it laid the `return` of a
// found key in the loop's path, branching around it: two taken branches a
// step instead of one, and 6 to 11 % more time for the last of 512 keys. A
// guard of `step != stop` it merged with the foot's own test, back into the
// same shape. Written so, GCC and Clang at -O2, -O3 and -Os take one taken
// branch a step, the loop's only other branch the rarely taken one out.
template <class Isa>
TROVIK_NOINLINE TROVIK_LINE_ALIGNED int FindInBulk(WordRange range, unsigned value) {
  const typename Isa::Probe probe(value);
  const unsigned *words = range.words;
  int count = range.count;
  int at = range.from;
  // Loads from a 16-byte boundary on, wherever the heap put the array: the
  // 32-bit Windows heap aligns blocks to 8 bytes, and an array 8 bytes past
  // a boundary had every fourth load of the loop cross a cache line, which
  // cost a tenth more for the last of 512 keys. So the words from the
  // boundary before `at` first, those before `at` left out; at least eight
  // words lie before `at`.
  int past = static_cast<int>(reinterpret_cast<Size>(words + at) % 16 / sizeof(unsigned));
  if (past != 0 && count - at >= 4) {
    int boundary = at - past;
    auto equal = Isa::Match(words + boundary, probe, Words<4>()).After(past);
    if (equal.any()) return boundary + equal.First();
    at = boundary + 4;
  }
  const unsigned *step = words + at;
  const unsigned *stop = step + ((count - at) & ~63);
  if (count - at >= 64) {
    MaskOf64<Isa> equal;
    do {
      equal = Match64<Isa>(step, probe);
      if (equal.any()) break;
      step += 64;
    } while (step != stop);
    if (equal.any()) return static_cast<int>(step - words) + equal.First();
  }
  at = static_cast<int>(stop - words);
  if (count - at >= 32) {
    auto equal = Isa::Match(words + at, probe, Words<32>());
    if (equal.any()) return at + equal.First();
    at += 32;
  }
  if (count - at >= 16) {
    auto equal = Isa::Match(words + at, probe, Words<16>());
    if (equal.any()) return at + equal.First();
    at += 16;
  }
  if (at == count) return -1;
  // At least eight words lie before `at`.
  if (count >= 16) return FindInLast<Isa, 16>(WordRange{words, count, at}, probe);
  return FindInLast<Isa, 8>(WordRange{words, count, at}, probe);
}

// A search's first group: the first kFirstGroup words from `from`, or all
// of them when there are fewer. It is compared first, in line and with no
// call. FirstGroupEnd: the position after it in an array of `count`.
const int kFirstGroup = 8;
TROVIK_INLINE int FirstGroupEnd(int count, int from) {
  return count - from < kFirstGroup ? count : from + kFirstGroup;
}

// The first equal word of the first group, or -1, with the vector compares
// of `Isa`. A whole group first, and expected: a lookup among eight keys or
// more then runs straight from the loads to its answer (GCC at -Os still
// jumps once, to a return it shares), where the fewer words came first and
// were the fall-through of every build.
template <class Isa>
TROVIK_INLINE int FindInFirstGroup(const WordRange &range, unsigned value) {
  const typename Isa::Probe probe(value);
  int at = range.from;
  if (__builtin_expect(range.count - at >= kFirstGroup, 1)) {
    auto first = Isa::Match(range.words + at, probe, Words<kFirstGroup>());
    return first.any() ? at + first.First() : -1;
  }
  return FindInFew<Isa>(range, probe, value);
}

// The first equal word after the first group, or -1.
template <class Isa>
TROVIK_INLINE int FindAfterFirstGroup(const WordRange &range, unsigned value) {
  int end = FirstGroupEnd(range.count, range.from);
  if (end == range.count) return -1;
  return FindInBulk<Isa>(WordRange{range.words, range.count, end}, value);
}

// The same search as FindPlain with the vector compares of `Isa`. The first
// group on its own, in line: a store of up to eight keys, most tables, costs
// one compare, no loop and no call.
template <class Isa>
TROVIK_INLINE int FindVector(const WordRange &range, unsigned value) {
  int at = FindInFirstGroup<Isa>(range, value);
  return at >= 0 ? at : FindAfterFirstGroup<Isa>(range, value);
}

// What the stores use: the vector scan where there is one.
TROVIK_INLINE int FindWord(const WordRange &range, unsigned value) {
#if defined(TROVIK_VECTOR_ISA)
  return FindVector<TROVIK_VECTOR_ISA>(range, value);
#else
  return FindPlain(range, value);
#endif
}

// The same search in two parts, for a caller that does something between
// them: the first group, and what comes after it.
TROVIK_INLINE int FindWordInFirstGroup(const WordRange &range, unsigned value) {
#if defined(TROVIK_VECTOR_ISA)
  return FindInFirstGroup<TROVIK_VECTOR_ISA>(range, value);
#else
  return FindPlain(WordRange{range.words, FirstGroupEnd(range.count, range.from), range.from},
                   value);
#endif
}
TROVIK_INLINE int FindWordAfterFirstGroup(const WordRange &range, unsigned value) {
#if defined(TROVIK_VECTOR_ISA)
  return FindAfterFirstGroup<TROVIK_VECTOR_ISA>(range, value);
#else
  return FindPlain(WordRange{range.words, range.count, FirstGroupEnd(range.count, range.from)},
                   value);
#endif
}

// An int and the unsigned of its bits are equal exactly when the ints are,
// and may be read through each other's type.
TROVIK_INLINE WordRange WordsOf(const int *keys, int count, int from) {
  return WordRange{reinterpret_cast<const unsigned *>(keys), count, from};
}

TROVIK_INLINE int Scan(const int *keys, int count, const Probe<int> &probe) {
  return FindWord(WordsOf(keys, count, 0), static_cast<unsigned>(probe.key));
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

// The integer keys' search in the same two parts.
TROVIK_INLINE int ScanFirstGroup(const int *keys, int count, const Probe<int> &probe) {
  return FindWordInFirstGroup(WordsOf(keys, count, 0), static_cast<unsigned>(probe.key));
}
TROVIK_INLINE int ScanAfterFirstGroup(const int *keys, int count, const Probe<int> &probe) {
  return FindWordAfterFirstGroup(WordsOf(keys, count, 0), static_cast<unsigned>(probe.key));
}

}  // namespace trovik

#endif  // TROVIK_TABLE_SCAN_H
