// One store of a table: a key array and a value array of exactly `count`
// elements (the key array laid out as table/key_array.h says), seen through
// references to the table's fields. Every change is
// prepared before it is made: Reserve allocates the replacement arrays first,
// and Append and RemoveAt, which only move pointers, cannot fail.

#ifndef TROVIK_TABLE_STORE_H
#define TROVIK_TABLE_STORE_H

#include "table/arguments.h"
#include "table/key_array.h"
#include "table/ownership.h"
#include "table/probe.h"
#include "table/scan.h"

namespace trovik {

// The value kind that is not T: a key's two stores differ in it.
template <class T>
struct OtherKind;
template <>
struct OtherKind<int> {
  typedef char *Type;
};
template <>
struct OtherKind<char *> {
  typedef int Type;
};

template <class Key, class Value>
class Store {
 public:
  // The other store of the same key kind. A key is in at most one of the two.
  typedef Store<Key, typename OtherKind<Value>::Type> Sibling;

  TROVIK_INLINE Store(int &count, Key *&keys, Value *&values)
      : count(count), keys(keys), values(values), spareKeys_(nullptr), spareValues_(nullptr) {}
  TROVIK_INLINE ~Store() { ReleaseSpare(); }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // The position of the key, or -1.
  TROVIK_INLINE int Find(const Probe<Key> &key) const { return Scan(keys, count, key); }

  // The same in two parts, for integer keys: the first group of positions
  // (table/scan.h), in line with no call, and the positions after it.
  TROVIK_INLINE int FindInFirstGroup(const Probe<Key> &key) const {
    return ScanFirstGroup(keys, count, key);
  }
  TROVIK_INLINE int FindAfterFirstGroup(const Probe<Key> &key) const {
    return ScanAfterFirstGroup(keys, count, key);
  }

  // Whether the key is at `position`; -1 is no position.
  TROVIK_INLINE bool Holds(int position, const Probe<Key> &key) const {
    return position >= 0 && position < count && SameKey(keys[position], key);
  }

  // Reserves arrays of `size` elements for Append or RemoveAt; none for 0.
  // False when memory runs out.
  bool Reserve(int size) {
    ReleaseSpare();
    if (size == 0) return true;
    spareKeys_ = KeyArray<Key>::New(size);
    spareValues_ = NewArray<Value>(static_cast<Size>(size));
    if (spareKeys_ != nullptr && spareValues_ != nullptr) return true;
    ReleaseSpare();
    return false;
  }

  // Adds (key, value) at the end, adopting both.
  // REQUIRES: Reserve(count + 1) succeeded.
  void Append(Key key, Value value) {
    int n = count;
    KeyArray<Key>::Carry(Destination<Key>{spareKeys_, n + 1, 0}, Origin<Key>{keys, n, 0}, n);
    KeyArray<Key>::Put(Destination<Key>{spareKeys_, n + 1, n}, key);
    CopyElements(spareValues_, values, n);
    spareValues_[n] = value;
    Adopt(n + 1);
  }

  // Removes the entry at `position`, releasing its strings; the entries after
  // it move one position down.
  // REQUIRES: 0 <= position < count, and Reserve(count - 1) succeeded.
  void RemoveAt(int position) {
    int n = count;
    int after = n - position - 1;
    Release(keys[position]);
    Release(values[position]);
    if (n > 1) {
      KeyArray<Key>::Carry(Destination<Key>{spareKeys_, n - 1, 0}, Origin<Key>{keys, n, 0},
                           position);
      KeyArray<Key>::Carry(Destination<Key>{spareKeys_, n - 1, position},
                           Origin<Key>{keys, n, position + 1}, after);
      CopyElements(spareValues_, values, position);
      CopyElements(spareValues_ + position, values + position + 1, after);
    }
    Adopt(n - 1);
  }

  // Releases every entry and both arrays, for the table's end.
  void ReleaseAll() {
    for (int i = 0; i < count; ++i) {
      Release(keys[i]);
      Release(values[i]);
    }
    delete[] keys;
    delete[] values;
  }

  int &count;
  Key *&keys;
  Value *&values;

 private:
  // Makes the reserved arrays the store's, releasing the old ones.
  void Adopt(int size) {
    delete[] keys;
    delete[] values;
    keys = spareKeys_;
    values = spareValues_;
    spareKeys_ = nullptr;
    spareValues_ = nullptr;
    count = size;
  }

  TROVIK_INLINE void ReleaseSpare() {
    delete[] spareKeys_;
    delete[] spareValues_;
    spareKeys_ = nullptr;
    spareValues_ = nullptr;
  }

  Key *spareKeys_;
  Value *spareValues_;
};

}  // namespace trovik

#endif  // TROVIK_TABLE_STORE_H
