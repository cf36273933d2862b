// GetValue and GetType: a linear scan of the two stores of the key's kind,
// integer-valued store first, which is the order of the index.

#include "table/fields.h"
#include "table/reference.h"

namespace {

// How a lookup searches the integer-valued store: all of it, or the rest
// after the first group, which an integer key's members compare themselves.
struct WholeStore {
  template <class Store, class Probe>
  TROVIK_INLINE static int In(const Store &store, const Probe &probe) {
    return store.Find(probe);
  }
};
struct AfterFirstGroup {
  template <class Store, class Probe>
  TROVIK_INLINE static int In(const Store &store, const Probe &probe) {
    return store.FindAfterFirstGroup(probe);
  }
};

}  // namespace

// In line in each member: a call of eight keys is mostly its fixed work, and
// a jump less is a share of it.
template <class Key, class Search>
TROVIK_INLINE void *CTrovik::Procedures::Lookup(CTrovik &t, typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return nullptr;
  const trovik::Probe<Key> probe(key);
  trovik::Store<Key, int> ints = View<trovik::Store<Key, int> >(t);
  int at = Search::In(ints, probe);
  if (at >= 0) return trovik::Reference(ints.values[at]);
  trovik::Store<Key, char *> strings = View<trovik::Store<Key, char *> >(t);
  at = strings.Find(probe);
  return at >= 0 ? trovik::Reference(strings.values[at]) : nullptr;
}

template <class Key, class Search>
TROVIK_INLINE unsigned char CTrovik::Procedures::TypeOf(CTrovik &t,
                                                        typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return TYPE_NONE;
  const trovik::Probe<Key> probe(key);
  if (Search::In(View<trovik::Store<Key, int> >(t), probe) >= 0) return TYPE_INT;
  if (View<trovik::Store<Key, char *> >(t).Find(probe) >= 0) return TYPE_STR;
  return TYPE_NONE;
}

// An integer key's members settle the commonest case themselves: a key in
// the first group of the integer-valued store, found with no frame (no
// register saved, no stack set up). Anything else goes on, by a tail call,
// to the rest of the procedure out of line, where the scan's call for more
// keys needs a frame.
TROVIK_NOINLINE void *CTrovik::Procedures::LookupAfterFirstGroup(CTrovik &t, int key) {
  return Lookup<int, AfterFirstGroup>(t, key);
}
TROVIK_NOINLINE unsigned char CTrovik::Procedures::TypeOfAfterFirstGroup(CTrovik &t, int key) {
  return TypeOf<int, AfterFirstGroup>(t, key);
}

TROVIK_LINE_ALIGNED void *CTrovik::GetValue(int key) {
  trovik::IntIntStore ints = Procedures::View<trovik::IntIntStore>(*this);
  int at = ints.FindInFirstGroup(trovik::Probe<int>(key));
  if (at >= 0) return trovik::Reference(ints.values[at]);
  return Procedures::LookupAfterFirstGroup(*this, key);
}
TROVIK_LINE_ALIGNED void *CTrovik::GetValue(const char *key) {
  return Procedures::Lookup<char *, WholeStore>(*this, key);
}
TROVIK_LINE_ALIGNED unsigned char CTrovik::GetType(int key) {
  if (Procedures::View<trovik::IntIntStore>(*this).FindInFirstGroup(trovik::Probe<int>(key)) >= 0) {
    return TYPE_INT;
  }
  return Procedures::TypeOfAfterFirstGroup(*this, key);
}
TROVIK_LINE_ALIGNED unsigned char CTrovik::GetType(const char *key) {
  return Procedures::TypeOf<char *, WholeStore>(*this, key);
}
