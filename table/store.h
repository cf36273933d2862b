// The typed stores: how keys and values of each kind are compared, copied and
// released, and the two primitives that change one store. Every change is
// prepared before it is made: a Store reserves its replacement arrays first,
// and Append and RemoveAt, which only move pointers, cannot fail.

#ifndef TROVIK_TABLE_STORE_H
#define TROVIK_TABLE_STORE_H

#include "Trovik.h"
#include "table/bytes.h"
#include "table/scan.h"

namespace trovik {

// How a caller passes a stored kind: strings read-only.
template <class T>
struct Arg {
  typedef T Type;
};
template <>
struct Arg<char *> {
  typedef const char *Type;
};

inline bool IsNull(int) { return false; }
inline bool IsNull(const char *s) { return s == nullptr; }

inline bool SameKey(int a, int b) { return a == b; }
inline bool SameKey(const char *a, const char *b) { return StringsEqual(a, b); }

inline void Release(int) {}
inline void Release(char *s) { delete[] s; }

// What an index entry or a GetValue result holds: the address of an
// integer's slot, or the string itself.
inline void *Reference(int &slot) { return &slot; }
inline void *Reference(char *text) { return text; }

template <class T>
void CopyElements(T *to, const T *from, int count) {
  CopyBytes(to, from, static_cast<Size>(count) * sizeof(T));
}

// A new array the table may adopt; released unless taken. Null when its
// allocation failed.
template <class T>
class Block {
 public:
  explicit Block(T *data) : data_(data) {}
  ~Block() { delete[] data_; }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  bool ok() const { return data_ != nullptr; }
  const T *get() const { return data_; }
  T *Take() {
    T *taken = data_;
    data_ = nullptr;
    return taken;
  }

 private:
  T *data_;
};

// A value the table may adopt: an integer is itself, a string is copied.
// The copy is released unless taken.
template <class T>
class Owned;

template <>
class Owned<int> {
 public:
  explicit Owned(int value) : value_(value) {}
  bool ok() const { return true; }
  int get() const { return value_; }
  int Take() { return value_; }

 private:
  int value_;
};

template <>
class Owned<char *> : public Block<char> {
 public:
  explicit Owned(const char *text) : Block<char>(CopyString(text)) {}
};

}  // namespace trovik

// One store of a table, seen through references to its fields, with the
// replacement arrays of a change reserved and not yet used.
template <class Key, class Value>
class CTrovik::Store {
 public:
  Store(int &count, Key *&keys, Value *&values)
      : count(count), keys(keys), values(values), spareKeys(nullptr), spareValues(nullptr) {}
  ~Store() { ReleaseSpare(); }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // The position of `key`, or -1.
  int Find(typename trovik::Arg<Key>::Type key) const { return trovik::Scan(keys, count, key); }

  // Whether `key` is at `position`; -1 is no position.
  bool Holds(int position, typename trovik::Arg<Key>::Type key) const {
    return position >= 0 && position < count && trovik::SameKey(keys[position], key);
  }

  // Reserves arrays of `size` elements for Append or RemoveAt; none for 0.
  // False when memory runs out.
  bool Reserve(int size) {
    ReleaseSpare();
    if (size == 0) return true;
    spareKeys = trovik::NewArray<Key>(static_cast<trovik::Size>(size));
    spareValues = trovik::NewArray<Value>(static_cast<trovik::Size>(size));
    if (spareKeys != nullptr && spareValues != nullptr) return true;
    ReleaseSpare();
    return false;
  }

  // Makes the reserved arrays the store's, releasing the old ones.
  void Adopt(int size) {
    delete[] keys;
    delete[] values;
    keys = spareKeys;
    values = spareValues;
    spareKeys = nullptr;
    spareValues = nullptr;
    count = size;
  }

  int &count;
  Key *&keys;
  Value *&values;
  Key *spareKeys;
  Value *spareValues;

 private:
  void ReleaseSpare() {
    delete[] spareKeys;
    delete[] spareValues;
    spareKeys = nullptr;
    spareValues = nullptr;
  }
};

// REQUIRES: store.Reserve(store.count + 1) succeeded.
template <class Key, class Value>
void CTrovik::Append(Store<Key, Value> &store, Key key, Value value) {
  int n = store.count;
  trovik::CopyElements(store.spareKeys, store.keys, n);
  trovik::CopyElements(store.spareValues, store.values, n);
  store.spareKeys[n] = key;
  store.spareValues[n] = value;
  store.Adopt(n + 1);
}

// REQUIRES: 0 <= position < store.count, and store.Reserve(store.count - 1)
// succeeded.
template <class Key, class Value>
void CTrovik::RemoveAt(Store<Key, Value> &store, int position) {
  int n = store.count;
  int after = n - position - 1;
  trovik::Release(store.keys[position]);
  trovik::Release(store.values[position]);
  if (n > 1) {
    trovik::CopyElements(store.spareKeys, store.keys, position);
    trovik::CopyElements(store.spareValues, store.values, position);
    trovik::CopyElements(store.spareKeys + position, store.keys + position + 1, after);
    trovik::CopyElements(store.spareValues + position, store.values + position + 1, after);
  }
  store.Adopt(n - 1);
}

// The procedures behind the public members, each written once for every
// store. Integer-valued stores come first in every walk, as in the index.
struct CTrovik::Ops {
  template <class Key, class Value>
  static Store<Key, Value> View(CTrovik &table);

  template <class Key, class Value, class Other>
  static void Insert(CTrovik &table, typename trovik::Arg<Key>::Type key,
                     typename trovik::Arg<Value>::Type value);

  template <class Key>
  static void *Lookup(CTrovik &table, typename trovik::Arg<Key>::Type key);

  template <class Key>
  static unsigned char TypeOf(CTrovik &table, typename trovik::Arg<Key>::Type key);

  template <class Key>
  static bool Remove(CTrovik &table, typename trovik::Arg<Key>::Type key);
};

template <>
inline CTrovik::Store<int, int> CTrovik::Ops::View<int, int>(CTrovik &t) {
  return Store<int, int>(t.countIntInt, t.keysIntInt, t.valsIntInt);
}
template <>
inline CTrovik::Store<int, char *> CTrovik::Ops::View<int, char *>(CTrovik &t) {
  return Store<int, char *>(t.countIntStr, t.keysIntStr, t.valsIntStr);
}
template <>
inline CTrovik::Store<char *, int> CTrovik::Ops::View<char *, int>(CTrovik &t) {
  return Store<char *, int>(t.countStrInt, t.keysStrInt, t.valsStrInt);
}
template <>
inline CTrovik::Store<char *, char *> CTrovik::Ops::View<char *, char *>(CTrovik &t) {
  return Store<char *, char *>(t.countStrStr, t.keysStrStr, t.valsStrStr);
}

#endif  // TROVIK_TABLE_STORE_H
