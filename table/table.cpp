// Construction, destruction, the counters and the index.

#include "table/store.h"

namespace {

template <class Key, class Value>
void ReleaseEntries(Key *keys, Value *values, int count) {
  for (int i = 0; i < count; ++i) {
    trovik::Release(keys[i]);
    trovik::Release(values[i]);
  }
  delete[] keys;
  delete[] values;
}

}  // namespace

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
  ReleaseEntries(keysIntInt, valsIntInt, countIntInt);
  ReleaseEntries(keysIntStr, valsIntStr, countIntStr);
  ReleaseEntries(keysStrInt, valsStrInt, countStrInt);
  ReleaseEntries(keysStrStr, valsStrStr, countStrStr);
  delete[] index;
  delete[] keyListInt;
  delete[] keyListStr;  // its strings live in the same block
}

int CTrovik::GetMax() { return max; }
int CTrovik::GetInt() { return countIntInt + countIntStr; }
int CTrovik::GetStr() { return countStrInt + countStrStr; }

namespace {

// Writes one store's entries from `at` on and returns the position after them.
template <class Entry, class Key, class Value>
Entry *LayOut(Entry *at, Key *keys, Value *values, int count) {
  for (int i = 0; i < count; ++i, ++at) {
    at->key = trovik::Reference(keys[i]);
    at->value = trovik::Reference(values[i]);
  }
  return at;
}

}  // namespace

void CTrovik::RebuildIndex() {
  IndexEntry *at = index;
  at = LayOut(at, keysIntInt, valsIntInt, countIntInt);
  at = LayOut(at, keysIntStr, valsIntStr, countIntStr);
  at = LayOut(at, keysStrInt, valsStrInt, countStrInt);
  LayOut(at, keysStrStr, valsStrStr, countStrStr);
}
