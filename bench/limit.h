// The limit of the design, as plain code: one store of exact-length key and
// value arrays with its pair index, changed with the work no implementation of
// the design can avoid (the search, the new arrays, block copies, the index
// written once) and nothing else. Lookups are a plain scan of the key array.

#ifndef TROVIK_BENCH_LIMIT_H
#define TROVIK_BENCH_LIMIT_H

#include <algorithm>
#include <cstdint>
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
// A string's 32-bit fingerprint, eight bytes a step: what a store that keeps
// one beside each key computes once for a key it adds or searches.
inline unsigned Fingerprint(const char *text) {
  const std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::size_t left = std::strlen(text);
  std::uint64_t hash = left * kMultiplier;
  for (; left > 0; left -= std::min<std::size_t>(left, 8), text += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, std::min<std::size_t>(left, 8));
    hash = (hash ^ word) * kMultiplier;
  }
  return static_cast<unsigned>(hash ^ (hash >> 32));
}

// What a store keeps of its keys, and what a change searches and carries
// over: integers alone; for strings, the pointers followed in the same block
// by the fingerprint of each key. The searches are as fast as plain code
// gets: eight integers at a time with no branch per key, strings by their
// fingerprint before strcmp.
template <class Key>
struct KeyBlock;

// Where a carry writes: position `at` onward of new arrays of `count`
// entries; and where it reads: position `from` onward of arrays of `count`.
template <class Key>
struct CarryTo {
  Key *keys;
  int count;
  int at;
};
template <class Key>
struct CarryFrom {
  Key const *keys;
  int count;
  int from;
};

template <>
struct KeyBlock<int> {
  typedef int Probe;
  static int ProbeOf(int key) { return key; }
  static int *New(int count) { return new int[count]; }
  static void Carry(const CarryTo<int> &to, const CarryFrom<int> &from, int n) {
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): null only when empty
    std::memcpy(to.keys + to.at, from.keys + from.from, sizeof(int) * n);
  }
  static void Put(int *keys, int, int at, int key, int) { keys[at] = key; }
  static int Search(const int *keys, int count, int key) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      int hit = 0;
      for (int j = 0; j < 8; ++j) hit |= -static_cast<int>(keys[i + j] == key);
      if (hit != 0) break;
    }
    while (i < count && keys[i] != key) ++i;
    return i;
  }
};

template <>
struct KeyBlock<char *> {
  struct Probe {
    const char *text;
    unsigned print;
  };
  static Probe ProbeOf(const char *key) { return Probe{key, Fingerprint(key)}; }
  static unsigned *Prints(char *const *keys, int count) {
    return reinterpret_cast<unsigned *>(const_cast<char **>(keys) + count);
  }
  // The fingerprints rounded up to whole pointers.
  static char **New(int count) { return new char *[count + (count + 1) / 2]; }
  static void Carry(const CarryTo<char *> &to, const CarryFrom<char *> &from, int n) {
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): null only when empty
    std::memcpy(to.keys + to.at, from.keys + from.from, sizeof(char *) * n);
    std::memcpy(Prints(to.keys, to.count) + to.at, Prints(from.keys, from.count) + from.from,
                sizeof(unsigned) * n);
  }
  static void Put(char **keys, int count, int at, char *key, const Probe &probe) {
    keys[at] = key;
    Prints(keys, count)[at] = probe.print;
  }
  static int Search(char *const *keys, int count, const Probe &probe) {
    const unsigned *prints = Prints(keys, count);
    int i = 0;
    while (i < count && (prints[i] != probe.print || std::strcmp(keys[i], probe.text) != 0)) ++i;
    return i;
  }
};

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
  typedef KeyBlock<Key> Keys;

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
    typename Keys::Probe probe = Keys::ProbeOf(key);
    if (Keys::Search(keys_, count_, probe) != count_) return;
    int count = count_ + 1;
    Entry *index = new Entry[count];
    Key *keys = Keys::New(count);
    Value *values = new Value[count];
    Carry(0, CarryTo<Key>{keys, count, 0}, values, count_);
    Keys::Put(keys, count, count_, Own(key), probe);
    values[count_] = Own(value);
    delete[] index_;
    index_ = index;
    Adopt(keys, values, count);
  }

  void Replace(KeyArg key, ValueArg value) {
    int at = Keys::Search(keys_, count_, Keys::ProbeOf(key));
    Value fresh = Own(value);
    Drop(values_[at]);
    values_[at] = fresh;
    WriteIndex();
  }

  void Remove(KeyArg key) {
    int at = Keys::Search(keys_, count_, Keys::ProbeOf(key));
    if (at == count_) return;
    int count = count_ - 1;
    Key *keys = count > 0 ? Keys::New(count) : nullptr;
    Value *values = count > 0 ? new Value[count] : nullptr;
    Carry(0, CarryTo<Key>{keys, count, 0}, values, at);
    Carry(at + 1, CarryTo<Key>{keys, count, at}, values, count - at);
    Drop(keys_[at]);
    Drop(values_[at]);
    Adopt(keys, values, count);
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

  // Copies `n` entries of this store from position `from` on to `to`, new
  // key arrays, and to the same position of `values`, the new value array.
  // The two positions lie apart so that they cannot be swapped.
  void Carry(int from, const CarryTo<Key> &to, Value *values, int n) {
    if (n == 0) return;
    Keys::Carry(to, CarryFrom<Key>{keys_, count_, from}, n);
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): arrays are null only when empty
    std::memcpy(values + to.at, values_ + from, sizeof(Value) * n);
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
