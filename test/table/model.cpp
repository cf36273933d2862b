/*
 * Holds the expected contents of a table in plain vectors and answers queries by linear search.
 * Integer and string keys are kept apart, and each kind has one list for integer values and one
 * for string values. Stores go through PutInto, which keeps a key in at most one of its kind's two
 * lists; Find and Erase rely on that. Order within the lists matters too, since Keys and Describe
 * expose it.
 */
#include "test/table/model.h"

#include "Trovik.h"
#include "test/table/observe.h"

namespace trovik::test {
namespace {

std::string Show(int n) { return std::to_string(n); }
std::string Show(const std::string &s) { return Quoted(s.c_str()); }

// One key kind as Describe shows it: integer-valued entries, a bar, then
// string-valued entries.
template <class Kind>
std::string Group(const Kind &kind) {
  std::string out;
  for (const auto &e : kind.intValued)
    out += (out.empty() ? "" : " ") + Show(e.first) + "=" + Show(e.second);
  // The bar is written even without entries, so an empty kind reads "|", just as Group in
  // observe.cpp writes it, and the two texts of a mismatch can be compared by eye.
  out += out.empty() ? "|" : " |";
  for (const auto &e : kind.strValued) out += " " + Show(e.first) + "=" + Show(e.second);
  return out;
}

template <class Entries, class Key>
bool EraseFrom(Entries &entries, const Key &key) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first == key) {
      // Erasing keeps the order of the remaining entries; the loop must end here because the erase
      // invalidates the iterator.
      entries.erase(it);
      return true;
    }
  }
  return false;
}

// Replaces the value in `home`, or moves the key there from `other`, or adds it.
template <class Home, class Other, class Key, class Value>
void PutInto(Home &home, Other &other, const Key &key, const Value &value) {
  for (auto &e : home) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  // A key that changes its value kind goes to the end of the new list: storing "a" under 5 turns
  // [5=10 |] into [| 5="a"]. Without this erase the key would be in both lists and Find would
  // still give 10.
  EraseFrom(other, key);
  home.emplace_back(key, value);
}

}  // namespace

template <class Key>
ModelValue Model::Find(const Kind<Key> &kind, const Key &key) {
  int at = Position(kind.intValued, key);
  if (at >= 0) return ModelValue{TYPE_INT, kind.intValued[at].second, ""};
  at = Position(kind.strValued, key);
  if (at >= 0) return ModelValue{TYPE_STR, 0, kind.strValued[at].second};
  return ModelValue{TYPE_NONE, 0, ""};
}

template <class Key>
void Model::Put(Kind<Key> &kind, const Key &key, int value) {
  PutInto(kind.intValued, kind.strValued, key, value);
}

template <class Key>
void Model::Put(Kind<Key> &kind, const Key &key, const std::string &value) {
  PutInto(kind.strValued, kind.intValued, key, value);
}

template <class Key>
bool Model::Erase(Kind<Key> &kind, const Key &key) {
  return EraseFrom(kind.intValued, key) || EraseFrom(kind.strValued, key);
}

template <class Key>
std::vector<Key> Model::Keys(const Kind<Key> &kind) {
  std::vector<Key> keys;
  // This order must match the table's own key lists, as the lockstep driver compares them index by
  // index.
  for (const auto &e : kind.intValued) keys.push_back(e.first);
  for (const auto &e : kind.strValued) keys.push_back(e.first);
  return keys;
}

bool Model::Has(int key) const { return Find(ints_, key).type != TYPE_NONE; }
bool Model::Has(const std::string &key) const { return Find(strs_, key).type != TYPE_NONE; }
void Model::Store(int key, int value) { Put(ints_, key, value); }
void Model::Store(int key, const std::string &value) { Put(ints_, key, value); }
void Model::Store(const std::string &key, int value) { Put(strs_, key, value); }
void Model::Store(const std::string &key, const std::string &value) { Put(strs_, key, value); }
ModelValue Model::Get(int key) const { return Find(ints_, key); }
ModelValue Model::Get(const std::string &key) const { return Find(strs_, key); }
bool Model::Delete(int key) { return Erase(ints_, key); }
bool Model::Delete(const std::string &key) { return Erase(strs_, key); }
std::vector<int> Model::IntKeys() const { return Keys(ints_); }
std::vector<std::string> Model::StrKeys() const { return Keys(strs_); }

std::string Model::Describe() const {
  return "ints [" + Group(ints_) + "] strs [" + Group(strs_) + "]";
}

}  // namespace trovik::test
