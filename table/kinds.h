// The two kinds of keys and values, integers and strings: how each is
// passed, compared, adopted, released and referred to.

#ifndef TROVIK_TABLE_KINDS_H
#define TROVIK_TABLE_KINDS_H

#include "table/bytes.h"
#include "table/fingerprint.h"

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

inline bool IsNull(int) { return false; }
inline bool IsNull(const char *s) { return s == nullptr; }

// A key searched for, with what the scan compares first worked out once per
// call: an integer is itself; a string brings its fingerprint.
template <class Key>
class Probe;

template <>
class Probe<int> {
 public:
  TROVIK_INLINE explicit Probe(int key) : key(key) {}
  int key;
};

template <>
class Probe<char *> {
 public:
  TROVIK_INLINE explicit Probe(const char *key) : key(key), fingerprint(Fingerprint(key)) {}
  const char *key;
  unsigned fingerprint;
};

TROVIK_INLINE bool SameKey(int stored, const Probe<int> &probe) { return stored == probe.key; }
TROVIK_INLINE bool SameKey(const char *stored, const Probe<char *> &probe) {
  return StringsEqual(stored, probe.key);
}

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

#endif  // TROVIK_TABLE_KINDS_H
