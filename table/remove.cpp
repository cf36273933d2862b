// DelKey: one procedure for both key kinds. No question is asked.

#include "table/store.h"

bool CTrovik::DelKey(int key) { return Ops::Remove<int>(*this, key); }
bool CTrovik::DelKey(const char *key) { return Ops::Remove<char *>(*this, key); }

template <class Key>
bool CTrovik::Ops::Remove(CTrovik &t, typename trovik::Arg<Key>::Type key) {
  if (trovik::IsNull(key)) return false;
  // False, with nothing changed, when memory for the shorter arrays runs out.
  auto removeEntry = [&t](auto &store, int position) {
    if (!store.Reserve(store.count - 1)) return false;
    RemoveAt(store, position);
    if (t.max > 0) --t.max;
    t.RebuildIndex();  // the index keeps its length
    return true;
  };
  Store<Key, int> ints = View<Key, int>(t);
  int at = ints.Find(key);
  if (at >= 0) return removeEntry(ints, at);
  Store<Key, char *> strings = View<Key, char *>(t);
  at = strings.Find(key);
  return at >= 0 && removeEntry(strings, at);
}
