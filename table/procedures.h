// The one type behind CTrovik's public members: every procedure that searches
// or changes the stores is a static member here, each written once for all
// the stores it serves; the members that only construct, release, count or
// list the keys use the fields themselves. Includes nothing but the public
// header, so that the layout checks build for any target without a C++ library.

#ifndef TROVIK_TABLE_PROCEDURES_H
#define TROVIK_TABLE_PROCEDURES_H

#include "Trovik.h"

namespace trovik {
template <class Key, class Value>
class Store;
template <class T>
struct Arg;
}  // namespace trovik

struct CTrovik::Procedures {
  // The table's store of that type: Store<Key, Value> (table/fields.h).
  template <class Store>
  static Store View(CTrovik &table);

  // SetValue (insert.cpp), in the store of the value's kind.
  template <class Key, class Value>
  static void Insert(CTrovik &table, typename trovik::Arg<Key>::Type key,
                     typename trovik::Arg<Value>::Type value);

  // GetValue and GetType (lookup.cpp), the integer-valued store searched as
  // `Search` says; the same for an integer key after the first group, out
  // of line.
  template <class Key, class Search>
  static void *Lookup(CTrovik &table, typename trovik::Arg<Key>::Type key);
  template <class Key, class Search>
  static unsigned char TypeOf(CTrovik &table, typename trovik::Arg<Key>::Type key);
  static void *LookupAfterFirstGroup(CTrovik &table, int key);
  static unsigned char TypeOfAfterFirstGroup(CTrovik &table, int key);

  // DelKey (remove.cpp).
  template <class Key>
  static bool Remove(CTrovik &table, typename trovik::Arg<Key>::Type key);

  // Lays the index out again from the four stores. Allocates nothing.
  static void RebuildIndex(CTrovik &table);

  // Asks whether a present key's value is to be replaced. True for consent.
  static bool ConfirmReplace();

  struct Layout;  // compile-time checks of the declared layout (layout.cpp)
};

#endif  // TROVIK_TABLE_PROCEDURES_H
