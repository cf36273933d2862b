// DelKey: one procedure for both key kinds. No question is asked.

#include "table/fields.h"

bool CTrovik::DelKey(int key) { return Procedures::Remove<int>(*this, key); }
bool CTrovik::DelKey(const char *key) { return Procedures::Remove<char *>(*this, key); }

template <class Key>
bool CTrovik::Procedures::Remove(CTrovik &t, typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return false;
  // False, with nothing changed, when memory for the shorter arrays runs out.
  auto removeEntry = [&t](auto &store, int position) {
    if (!store.Reserve(store.count - 1)) return false;
    store.RemoveAt(position);
    if (t.max > 0) --t.max;
    RebuildIndex(t);  // the index keeps its length
    return true;
  };
  const trovik::Probe<Key> probe(key);
  trovik::Store<Key, int> ints = View<trovik::Store<Key, int> >(t);
  int at = ints.Find(probe);
  if (at >= 0) return removeEntry(ints, at);
  trovik::Store<Key, char *> strings = View<trovik::Store<Key, char *> >(t);
  at = strings.Find(probe);
  return at >= 0 && removeEntry(strings, at);
}
