// SetValue: one procedure for all four overloads, parametrised by the store of
// the value's kind (home) and its sibling, the other store of the key's kind.

#include "platform/question.h"
#include "table/store.h"

namespace {

// Windows-1251 bytes of "Ключ уже существует, заменить значение?" and
// "Заполнение", handed to the platform as they are.
const char kReplaceText[] =
    "\xCA\xEB\xFE\xF7 \xF3\xE6\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2, "
    "\xE7\xE0\xEC\xE5\xED\xE8\xF2\xFC \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5?";
const char kReplaceCaption[] = "\xC7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5";

}  // namespace

bool CTrovik::ConfirmReplace() { return trovik::AskYesNo(kReplaceText, kReplaceCaption); }

void CTrovik::SetValue(int key, int value) { Ops::Insert<int, int, char *>(*this, key, value); }

void CTrovik::SetValue(int key, const char *value) {
  Ops::Insert<int, char *, int>(*this, key, value);
}

void CTrovik::SetValue(const char *key, const char *value) {
  Ops::Insert<char *, char *, int>(*this, key, value);
}

void CTrovik::SetValue(const char *key, int value) {
  Ops::Insert<char *, int, char *>(*this, key, value);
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
template <class Home, class Sibling, class Key>
void Relocate(const Home &home, const Sibling &sibling, Key key, int &atHome, int &atSibling) {
  if (home.Holds(atHome, key) || sibling.Holds(atSibling, key)) return;
  atHome = home.Find(key);
  atSibling = atHome < 0 ? sibling.Find(key) : -1;
}

}  // namespace

template <class Key, class Value, class Other>
void CTrovik::Ops::Insert(CTrovik &t, typename trovik::Arg<Key>::Type key,
                          typename trovik::Arg<Value>::Type value) {
  if (trovik::IsNull(key) || trovik::IsNull(value)) return;
  Store<Key, Value> home = View<Key, Value>(t);
  Store<Key, Other> sibling = View<Key, Other>(t);
  int atHome = home.Find(key);
  int atSibling = atHome < 0 ? sibling.Find(key) : -1;
  bool present = atHome >= 0 || atSibling >= 0;

  // Copies first: they detach the call from the caller's strings, which may
  // lie in this table's storage, before anything is released.
  trovik::Owned<Key> newKey(key);
  trovik::Owned<Value> newValue(value);
  if (!newKey.ok() || !newValue.ok()) return;
  if (present) {
    if (!t.ConfirmReplace()) return;
    Relocate(home, sibling, newKey.get(), atHome, atSibling);
  }

  if (atHome >= 0) {  // replace in place; the index keeps its size
    trovik::Release(home.values[atHome]);
    home.values[atHome] = newValue.Take();
    t.RebuildIndex();
    return;
  }

  // Added or moved over: one more entry at the end of home, a new index of
  // exactly max entries, and for a move one entry fewer in the sibling.
  bool moving = atSibling >= 0;
  int entries = moving ? t.max : t.max + 1;
  trovik::Block<IndexEntry> index(trovik::NewArray<IndexEntry>(static_cast<trovik::Size>(entries)));
  if (!index.ok() || !home.Reserve(home.count + 1)) return;
  if (moving && !sibling.Reserve(sibling.count - 1)) return;

  if (moving) RemoveAt(sibling, atSibling);
  Append(home, newKey.Take(), newValue.Take());
  ReplaceIndex(t.index, index);
  t.max = entries;
  t.RebuildIndex();
}
