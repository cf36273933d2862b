// Construction, destruction, the counters and the index.

#include "table/fields.h"
#include "table/reference.h"
#include "table/vector.h"

CTrovik::CTrovik()
    : countIntInt(0),
      countIntStr(0),
      countStrInt(0),
      countStrStr(0),
      max(0),
      keysIntInt(nullptr),
      keysIntStr(nullptr),
      keysStrInt(nullptr),
      keysStrStr(nullptr),
      valsIntInt(nullptr),
      valsIntStr(nullptr),
      valsStrInt(nullptr),
      valsStrStr(nullptr),
      index(nullptr),
      keyListInt(nullptr),
      keyListStr(nullptr) {}

CTrovik::~CTrovik() {
  Procedures::View<trovik::IntIntStore>(*this).ReleaseAll();
  Procedures::View<trovik::IntStrStore>(*this).ReleaseAll();
  Procedures::View<trovik::StrIntStore>(*this).ReleaseAll();
  Procedures::View<trovik::StrStrStore>(*this).ReleaseAll();
  delete[] index;
  delete[] keyListInt;
  delete[] keyListStr;  // its strings live in the same block
}

int CTrovik::GetMax() { return max; }
int CTrovik::GetInt() { return countIntInt + countIntStr; }
int CTrovik::GetStr() { return countStrInt + countStrStr; }

namespace {

// Writes one index entry per entry of `store` from `at` on, and returns the
// position after them: pairs of entries with vector stores where the target
// has them, the rest one by one. The arrays and the count are read once: the
// entries written are pointers, which a compiler must otherwise assume may
// change the table's own pointer fields, and would load those again for every
// entry.
template <class Entry, class Store>
Entry *WriteEntries(Entry *at, const Store &store) {
  static_assert(sizeof(Entry) == 2 * sizeof(void *), "an entry is its two references");
  int count = store.count;
  auto *keys = store.keys;
  auto *values = store.values;
  for (int i = trovik::WriteEntryPairs(&at->key, keys, values, count); i < count; ++i) {
    at[i].key = trovik::Reference(keys[i]);
    at[i].value = trovik::Reference(values[i]);
  }
  return at + count;
}

}  // namespace

void CTrovik::Procedures::RebuildIndex(CTrovik &t) {
  IndexEntry *at = t.index;
  at = WriteEntries(at, View<trovik::IntIntStore>(t));
  at = WriteEntries(at, View<trovik::IntStrStore>(t));
  at = WriteEntries(at, View<trovik::StrIntStore>(t));
  WriteEntries(at, View<trovik::StrStrStore>(t));
}
