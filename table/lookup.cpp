// GetValue and GetType: a linear scan of the two stores of the key's kind,
// integer-valued store first, which is the order of the index.

#include "table/store.h"

void *CTrovik::GetValue(int key) { return Ops::Lookup<int>(*this, key); }
void *CTrovik::GetValue(const char *key) { return Ops::Lookup<char *>(*this, key); }
unsigned char CTrovik::GetType(int key) { return Ops::TypeOf<int>(*this, key); }
unsigned char CTrovik::GetType(const char *key) { return Ops::TypeOf<char *>(*this, key); }

template <class Key>
void *CTrovik::Ops::Lookup(CTrovik &t, typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return nullptr;
  Store<Key, int> ints = View<Key, int>(t);
  int at = ints.Find(key);
  if (at >= 0) return trovik::Reference(ints.values[at]);
  Store<Key, char *> strings = View<Key, char *>(t);
  at = strings.Find(key);
  return at >= 0 ? trovik::Reference(strings.values[at]) : nullptr;
}

template <class Key>
unsigned char CTrovik::Ops::TypeOf(CTrovik &t, typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return TYPE_NONE;
  if (View<Key, int>(t).Find(key) >= 0) return TYPE_INT;
  if (View<Key, char *>(t).Find(key) >= 0) return TYPE_STR;
  return TYPE_NONE;
}
