// The layout that hosts allocate must not drift: checked at compile time for
// 32-bit and 64-bit targets. Includes nothing beyond the public header, so
// any target's compiler can check it without a C++ library.

#include "table/procedures.h"

// Every compiler this builds with lays out a class with one vptr and no
// virtual base as offsetof expects; the warning is only about portability.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define TROVIK_OFFSET(field) __builtin_offsetof(CTrovik, field)

struct CTrovik::Procedures::Layout {
  static const unsigned long P = sizeof(void *);
  static const unsigned long kPointers = P == 4 ? 24 : 32;  // after vptr and five ints

  static_assert(P == 4 || P == 8, "32-bit or 64-bit targets only");
  static_assert(TROVIK_OFFSET(countIntInt) == P + 0, "countIntInt");
  static_assert(TROVIK_OFFSET(countIntStr) == P + 4, "countIntStr");
  static_assert(TROVIK_OFFSET(countStrInt) == P + 8, "countStrInt");
  static_assert(TROVIK_OFFSET(countStrStr) == P + 12, "countStrStr");
  static_assert(TROVIK_OFFSET(max) == P + 16, "max");
  static_assert(TROVIK_OFFSET(keysIntInt) == kPointers + 0 * P, "keysIntInt");
  static_assert(TROVIK_OFFSET(keysIntStr) == kPointers + 1 * P, "keysIntStr");
  static_assert(TROVIK_OFFSET(keysStrInt) == kPointers + 2 * P, "keysStrInt");
  static_assert(TROVIK_OFFSET(keysStrStr) == kPointers + 3 * P, "keysStrStr");
  static_assert(TROVIK_OFFSET(valsIntInt) == kPointers + 4 * P, "valsIntInt");
  static_assert(TROVIK_OFFSET(valsIntStr) == kPointers + 5 * P, "valsIntStr");
  static_assert(TROVIK_OFFSET(valsStrInt) == kPointers + 6 * P, "valsStrInt");
  static_assert(TROVIK_OFFSET(valsStrStr) == kPointers + 7 * P, "valsStrStr");
  static_assert(TROVIK_OFFSET(index) == kPointers + 8 * P, "index");
  static_assert(TROVIK_OFFSET(keyListInt) == kPointers + 9 * P, "keyListInt");
  static_assert(TROVIK_OFFSET(keyListStr) == kPointers + 10 * P, "keyListStr");
  static_assert(sizeof(CTrovik) == (P == 4 ? 68 : 120), "sizeof(CTrovik)");
  static_assert(sizeof(IndexEntry) == 2 * P, "IndexEntry");
};
