// What the table owns of the elements it stores and how it lets go of them:
// an integer is itself, a string is a copy of the table's own, released when
// the table lets go of it. New arrays and copies are held until the table
// adopts them, and released when it does not.

#ifndef TROVIK_TABLE_OWNERSHIP_H
#define TROVIK_TABLE_OWNERSHIP_H

#include "table/bytes.h"

namespace trovik {

inline void Release(int) {}
inline void Release(char *s) { delete[] s; }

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

#endif  // TROVIK_TABLE_OWNERSHIP_H
