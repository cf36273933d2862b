// Which fields of a table make up each of its four stores.

#ifndef TROVIK_TABLE_FIELDS_H
#define TROVIK_TABLE_FIELDS_H

#include "table/procedures.h"
#include "table/store.h"

namespace trovik {
typedef Store<int, int> IntIntStore;
typedef Store<int, char *> IntStrStore;
typedef Store<char *, int> StrIntStore;
typedef Store<char *, char *> StrStrStore;
}  // namespace trovik

// The fields of each store carry the store's name: count<Name>, keys<Name>
// and vals<Name>.
#define TROVIK_STORE_FIELDS(Name)                                           \
  template <>                                                               \
  TROVIK_INLINE trovik::Name##Store CTrovik::Procedures::View(CTrovik &t) { \
    return {t.count##Name, t.keys##Name, t.vals##Name};                     \
  }
TROVIK_STORE_FIELDS(IntInt)
TROVIK_STORE_FIELDS(IntStr)
TROVIK_STORE_FIELDS(StrInt)
TROVIK_STORE_FIELDS(StrStr)
#undef TROVIK_STORE_FIELDS

#endif  // TROVIK_TABLE_FIELDS_H
