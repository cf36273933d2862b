// The limit of the design, as plain code: one store of exact-length key and
// value arrays with its pair index, changed with the work no implementation of
// the design can avoid (the search, the new arrays, block copies, the index
// written once) and nothing else. Lookups are a plain scan of the key array.

#ifndef TROVIK_BENCH_LIMIT_H
#define TROVIK_BENCH_LIMIT_H

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace bench {

// The plain scans lookups are measured against: std::find over integers, a
// strcmp loop over strings.
inline const int *Scan(const int *keys, int count, int key) {
  return std::find(keys, keys + count, key);
}
inline char *const *Scan(char *const *keys, int count, const char *key) {
  char *const *at = keys;
  while (at != keys + count && std::strcmp(*at, key) != 0) ++at;
  return at;
}
// The searches of a change: scans as fast as plain code gets, eight integers
// at a time with no branch per key, strings by their first byte first.
inline int Search(const int *keys, int count, int key) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    int hit = 0;
    for (int j = 0; j < 8; ++j) hit |= -static_cast<int>(keys[i + j] == key);
    if (hit != 0) break;
  }
  while (i < count && keys[i] != key) ++i;
  return i;
}
inline int Search(char *const *keys, int count, const char *key) {
  int i = 0;
  while (i < count && (keys[i][0] != key[0] || std::strcmp(keys[i], key) != 0)) ++i;
  return i;
}
// Integers are held as themselves; strings as copies, one block each.
inline int Own(int value) { return value; }
inline char *Own(const char *text) {
  std::size_t size = std::strlen(text) + 1;
  return static_cast<char *>(std::memcpy(new char[size], text, size));
}
inline void Drop(int) {}
inline void Drop(char *text) { delete[] text; }
inline void *Ref(int &slot) { return &slot; }
inline void *Ref(char *text) { return text; }

// Key and Value are int or char *.
template <class Key, class Value>
class Limit {
 public:
  // How a caller passes a key or a value: strings read-only.
  typedef std::conditional_t<std::is_same_v<Key, char *>, const char *, Key> KeyArg;
  typedef std::conditional_t<std::is_same_v<Value, char *>, const char *, Value> ValueArg;

  Limit() = default;
  Limit(const Limit &) = delete;
  Limit &operator=(const Limit &) = delete;
  ~Limit() {
    for (int i = 0; i < count_; ++i) {
      Drop(keys_[i]);
      Drop(values_[i]);
    }
    delete[] keys_;
    delete[] values_;
    delete[] index_;
    delete[] intList_;
    delete[] stringList_;
  }

  void *Get(KeyArg key) {
    int at = static_cast<int>(Scan(keys_, count_, key) - keys_);
    return at < count_ ? Ref(values_[at]) : nullptr;
  }

  void Add(KeyArg key, ValueArg value) {
    if (Search(keys_, count_, key) != count_) return;
    Entry *index = new Entry[count_ + 1];
    Key *keys = new Key[count_ + 1];
    Value *values = new Value[count_ + 1];
    Carry(keys, values, 0, 0, count_);
    keys[count_] = Own(key);
    values[count_] = Own(value);
    delete[] index_;
    index_ = index;
    Adopt(keys, values, count_ + 1);
  }

  void Replace(KeyArg key, ValueArg value) {
    int at = Search(keys_, count_, key);
    Value fresh = Own(value);
    Drop(values_[at]);
    values_[at] = fresh;
    WriteIndex();
  }

  void Remove(KeyArg key) {
    int at = Search(keys_, count_, key);
    if (at == count_) return;
    Key *keys = count_ > 1 ? new Key[count_ - 1] : nullptr;
    Value *values = count_ > 1 ? new Value[count_ - 1] : nullptr;
    Carry(keys, values, 0, 0, at);
    Carry(keys, values, at, at + 1, count_ - at - 1);
    Drop(keys_[at]);
    Drop(values_[at]);
    Adopt(keys, values, count_ - 1);
  }

  int *IntKeyList() {
    int *list = new int[count_];
    std::memcpy(list, keys_, sizeof(int) * count_);
    delete[] intList_;
    intList_ = list;
    return list;
  }

  // One block: the pointers, then the copies they point to.
  char **StringKeyList() {
    std::size_t bytes = 0;
    for (int i = 0; i < count_; ++i) bytes += std::strlen(keys_[i]) + 1;
    char **list = new char *[count_ + (bytes + sizeof(char *) - 1) / sizeof(char *)];
    char *text = reinterpret_cast<char *>(list + count_);
    for (int i = 0; i < count_; ++i) {
      list[i] = text;
      text = stpcpy(text, keys_[i]) + 1;
    }
    delete[] stringList_;
    stringList_ = list;
    return list;
  }

 private:
  struct Entry {
    void *key;
    void *value;
  };

  void Carry(Key *keys, Value *values, int to, int from, int count) {
    if (count == 0) return;
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): arrays are null only when empty
    std::memcpy(keys + to, keys_ + from, sizeof(Key) * count);
    std::memcpy(values + to, values_ + from, sizeof(Value) * count);
  }

  void Adopt(Key *keys, Value *values, int count) {
    delete[] keys_;
    delete[] values_;
    keys_ = keys;
    values_ = values;
    count_ = count;
    WriteIndex();
  }

  // Two plain stores per entry: the fastest form here, faster than one vector
  // store of both references.
  void WriteIndex() {
    Entry *at = index_;
    Value *value = values_;
    for (Key *key = keys_; key != keys_ + count_; ++key, ++value, ++at) {
      at->key = Ref(*key);
      at->value = Ref(*value);
    }
  }

  int count_ = 0;
  Key *keys_ = nullptr;
  Value *values_ = nullptr;
  Entry *index_ = nullptr;
  int *intList_ = nullptr;
  char **stringList_ = nullptr;
};

}  // namespace bench

#endif  // TROVIK_BENCH_LIMIT_H
