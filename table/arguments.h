// How a caller passes each kind of key and value, integers and strings, and
// which of them the table takes for no argument at all.

#ifndef TROVIK_TABLE_ARGUMENTS_H
#define TROVIK_TABLE_ARGUMENTS_H

namespace trovik {

// Strings read-only.
template <class T>
struct Arg {
  typedef T Type;
};
template <>
struct Arg<char *> {
  typedef const char *Type;
};

// A null string is no argument; an integer always is one.
inline bool IsNull(int) { return false; }
inline bool IsNull(const char *s) { return s == nullptr; }

}  // namespace trovik

#endif  // TROVIK_TABLE_ARGUMENTS_H
