// GetValue and GetType: a linear scan of the two stores of the key's kind,
// integer-valued store first, which is the order of the index.

#include "table/fields.h"
#include "table/reference.h"

// In line in each member: a call of eight keys is mostly its fixed work, and
// a jump less is a share of it.
template <class Key>
TROVIK_INLINE void *CTrovik::Procedures::Lookup(CTrovik &t, typename trovik::Arg<Key>::Type key,
                                                int from) {
  if (trovik::IsNull(key)) return nullptr;
  const trovik::Probe<Key> probe(key);
  trovik::Store<Key, int> ints = View<trovik::Store<Key, int> >(t);
  int at = ints.FindFrom(probe, from);
  if (at >= 0) return trovik::Reference(ints.values[at]);
  trovik::Store<Key, char *> strings = View<trovik::Store<Key, char *> >(t);
  at = strings.Find(probe);
  return at >= 0 ? trovik::Reference(strings.values[at]) : nullptr;
}

template <class Key>
TROVIK_INLINE unsigned char CTrovik::Procedures::TypeOf(CTrovik &t,
                                                        typename trovik::Arg<Key>::Type key,
                                                        int from) {
  if (trovik::IsNull(key)) return TYPE_NONE;
  const trovik::Probe<Key> probe(key);
  if (View<trovik::Store<Key, int> >(t).FindFrom(probe, from) >= 0) return TYPE_INT;
  if (View<trovik::Store<Key, char *> >(t).Find(probe) >= 0) return TYPE_STR;
  return TYPE_NONE;
}

// An integer key's members settle the commonest case themselves: a key in
// the first group of the integer-valued store, found with no frame (no
// register saved, no stack set up, 0.3 to 0.4 ns of a call of 3.7 to 4.1).
// Anything else goes on, by a tail call, to the procedure out of line, which
// the scan's call for more keys needs a frame for.
TROVIK_NOINLINE void *CTrovik::Procedures::LookupAfterFirstGroup(CTrovik &t, int key) {
  return Lookup<int>(t, key, View<trovik::IntIntStore>(t).FirstGroupEnd());
}
TROVIK_NOINLINE unsigned char CTrovik::Procedures::TypeOfAfterFirstGroup(CTrovik &t, int key) {
  return TypeOf<int>(t, key, View<trovik::IntIntStore>(t).FirstGroupEnd());
}

TROVIK_LINE_ALIGNED void *CTrovik::GetValue(int key) {
  trovik::IntIntStore ints = Procedures::View<trovik::IntIntStore>(*this);
  int at = ints.FindInFirstGroup(trovik::Probe<int>(key));
  if (at >= 0) return trovik::Reference(ints.values[at]);
  return Procedures::LookupAfterFirstGroup(*this, key);
}
TROVIK_LINE_ALIGNED void *CTrovik::GetValue(const char *key) {
  return Procedures::Lookup<char *>(*this, key, 0);
}
TROVIK_LINE_ALIGNED unsigned char CTrovik::GetType(int key) {
  if (Procedures::View<trovik::IntIntStore>(*this).FindInFirstGroup(trovik::Probe<int>(key)) >= 0) {
    return TYPE_INT;
  }
  return Procedures::TypeOfAfterFirstGroup(*this, key);
}
TROVIK_LINE_ALIGNED unsigned char CTrovik::GetType(const char *key) {
  return Procedures::TypeOf<char *>(*this, key, 0);
}
