// Construction, destruction, the counters and the index.

#include "table/fields.h"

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
// position after them.
template <class Entry, class Store>
Entry *WriteEntries(Entry *at, const Store &store) {
  for (int i = 0; i < store.count; ++i, ++at) {
    at->key = trovik::Reference(store.keys[i]);
    at->value = trovik::Reference(store.values[i]);
  }
  return at;
}

}  // namespace

void CTrovik::Procedures::RebuildIndex(CTrovik &t) {
  IndexEntry *at = t.index;
  at = WriteEntries(at, View<trovik::IntIntStore>(t));
  at = WriteEntries(at, View<trovik::IntStrStore>(t));
  at = WriteEntries(at, View<trovik::StrIntStore>(t));
  WriteEntries(at, View<trovik::StrStrStore>(t));
}
