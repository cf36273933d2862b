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

template <>
inline trovik::IntIntStore CTrovik::Procedures::View(CTrovik &t) {
  return {t.countIntInt, t.keysIntInt, t.valsIntInt};
}
template <>
inline trovik::IntStrStore CTrovik::Procedures::View(CTrovik &t) {
  return {t.countIntStr, t.keysIntStr, t.valsIntStr};
}
template <>
inline trovik::StrIntStore CTrovik::Procedures::View(CTrovik &t) {
  return {t.countStrInt, t.keysStrInt, t.valsStrInt};
}
template <>
inline trovik::StrStrStore CTrovik::Procedures::View(CTrovik &t) {
  return {t.countStrStr, t.keysStrStr, t.valsStrStr};
}

#endif  // TROVIK_TABLE_FIELDS_H
