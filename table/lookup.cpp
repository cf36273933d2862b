// GetValue and GetType: a linear scan of the two stores of the key's kind,
// integer-valued store first, which is the order of the index.

#include "table/fields.h"
#include "table/reference.h"

// In line in each member: a call of eight keys is mostly its fixed work, and
// a jump less is a share of it.
template <class Key>
TROVIK_INLINE void *CTrovik::Procedures::Lookup(CTrovik &t, typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return nullptr;
  const trovik::Probe<Key> probe(key);
  trovik::Store<Key, int> ints = View<trovik::Store<Key, int> >(t);
  int at = ints.Find(probe);
  if (at >= 0) return trovik::Reference(ints.values[at]);
  trovik::Store<Key, char *> strings = View<trovik::Store<Key, char *> >(t);
  at = strings.Find(probe);
  return at >= 0 ? trovik::Reference(strings.values[at]) : nullptr;
}

template <class Key>
TROVIK_INLINE unsigned char CTrovik::Procedures::TypeOf(CTrovik &t,
                                                        typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return TYPE_NONE;
  const trovik::Probe<Key> probe(key);
  if (View<trovik::Store<Key, int> >(t).Find(probe) >= 0) return TYPE_INT;
  if (View<trovik::Store<Key, char *> >(t).Find(probe) >= 0) return TYPE_STR;
  return TYPE_NONE;
}

TROVIK_LINE_ALIGNED void *CTrovik::GetValue(int key) { return Procedures::Lookup<int>(*this, key); }
TROVIK_LINE_ALIGNED void *CTrovik::GetValue(const char *key) {
  return Procedures::Lookup<char *>(*this, key);
}
TROVIK_LINE_ALIGNED unsigned char CTrovik::GetType(int key) {
  return Procedures::TypeOf<int>(*this, key);
}
TROVIK_LINE_ALIGNED unsigned char CTrovik::GetType(const char *key) {
  return Procedures::TypeOf<char *>(*this, key);
}
