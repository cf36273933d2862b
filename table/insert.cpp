// SetValue: one procedure for all four overloads, parametrised by the kinds of
// the key and the value. Home is the store of the value's kind, its sibling
// the other store of the key's kind.

#include "platform/question.h"
#include "table/fields.h"

bool CTrovik::Procedures::ConfirmReplace() {
  return trovik::AskYesNo(trovik::words::kTextCp1251.bytes, trovik::words::kCaptionCp1251.bytes);
}

void CTrovik::SetValue(int key, int value) { Procedures::Insert<int, int>(*this, key, value); }

void CTrovik::SetValue(int key, const char *value) {
  Procedures::Insert<int, char *>(*this, key, value);
}

void CTrovik::SetValue(const char *key, const char *value) {
  Procedures::Insert<char *, char *>(*this, key, value);
}

void CTrovik::SetValue(const char *key, int value) {
  Procedures::Insert<char *, int>(*this, key, value);
}

namespace {

// Puts a new index in place of the old one. REQUIRES: fresh.ok().
template <class Entry>
void ReplaceIndex(Entry *&index, trovik::Block<Entry> &fresh) {
  delete[] index;
  index = fresh.Take();
}

// The person may have taken a while, and a message handler may have changed
// the table meanwhile: act on the table as it stands after the answer. A key
// occurs once among its two stores, so finding it where it was found settles
// it; otherwise the stores are searched again.
template <class Home, class KeyProbe>
void Relocate(const Home &home, const typename Home::Sibling &sibling, const KeyProbe &key,
              int &atHome, int &atSibling) {
  if (home.Holds(atHome, key) || sibling.Holds(atSibling, key)) return;
  atHome = home.Find(key);
  atSibling = atHome < 0 ? sibling.Find(key) : -1;
}

}  // namespace

template <class Key, class Value>
void CTrovik::Procedures::Insert(CTrovik &t, typename trovik::Arg<Key>::Type key,
                                 typename trovik::Arg<Value>::Type value) {
  typedef trovik::Store<Key, Value> Home;
  typedef typename Home::Sibling Sibling;
  if (trovik::IsNull(key) || trovik::IsNull(value)) return;
  // Copies first: they detach the call from the caller's strings, which may
  // lie in this table's storage, before anything is released. The searches
  // read the copy, so the probe stays valid whatever happens to those.
  trovik::Owned<Key> newKey(key);
  trovik::Owned<Value> newValue(value);
  if (!newKey.ok() || !newValue.ok()) return;
  const trovik::Probe<Key> probe(newKey.get());
  Home home = View<Home>(t);
  Sibling sibling = View<Sibling>(t);
  int atHome = home.Find(probe);
  int atSibling = atHome < 0 ? sibling.Find(probe) : -1;
  if (atHome >= 0 || atSibling >= 0) {
    if (!ConfirmReplace()) return;
    Relocate(home, sibling, probe, atHome, atSibling);
  }

  if (atHome >= 0) {  // replace in place; the index keeps its size
    trovik::Release(home.values[atHome]);
    home.values[atHome] = newValue.Take();
    RebuildIndex(t);
    return;
  }

  // Added or moved over: one more entry at the end of home, a new index of
  // exactly max entries, and for a move one entry fewer in the sibling.
  bool moving = atSibling >= 0;
  int entries = moving ? t.max : t.max + 1;
  trovik::Block<IndexEntry> index(trovik::NewArray<IndexEntry>(static_cast<trovik::Size>(entries)));
  if (!index.ok() || !home.Reserve(home.count + 1)) return;
  if (moving && !sibling.Reserve(sibling.count - 1)) return;

  if (moving) sibling.RemoveAt(atSibling);
  home.Append(newKey.Take(), newValue.Take());
  ReplaceIndex(t.index, index);
  t.max = entries;
  RebuildIndex(t);
}
