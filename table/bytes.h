// The few byte and string routines the table uses, and its allocation form.
// Nothing here needs a C or C++ runtime beyond the allocation operators and
// the memcpy, strlen and strcmp the builtins call, so the same code builds
// into a module without a C runtime that provides those three.

#ifndef TROVIK_TABLE_BYTES_H
#define TROVIK_TABLE_BYTES_H

#if defined(__has_include)
#if __has_include(<new>)
#include <new>
#define TROVIK_HAVE_NEW_HEADER 1
#endif
#endif

#ifndef TROVIK_HAVE_NEW_HEADER
// Without a C++ library, the module defines these (module/).
namespace std {
struct nothrow_t {
  explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std
void *operator new[](decltype(sizeof 0) size, const std::nothrow_t &) noexcept;
#endif

// For the small functions on the search path: inlined at every optimisation
// level, so that a build for size searches as fast as one for speed.
#define TROVIK_INLINE inline __attribute__((always_inline))
// For the few that are better called than copied into every caller.
#define TROVIK_NOINLINE inline __attribute__((noinline))

// For the functions a lookup runs through: each starts on a 64-byte line,
// so that its branches and its loop lie the same way in every build. The
// same instructions placed otherwise ran up to a third slower.
#define TROVIK_LINE_ALIGNED __attribute__((aligned(64)))

namespace trovik {

typedef decltype(sizeof 0) Size;

// An array of `count` elements, or null when memory runs out. Never throws.
template <class T>
inline T *NewArray(Size count) {
  return new (std::nothrow) T[count];
}

// Arrays of no elements are null: nothing is copied then.
inline void CopyBytes(void *to, const void *from, Size size) {
  if (size != 0) __builtin_memcpy(to, from, size);  // NOLINT(clang-analyzer-unix.cstring.NullArg)
}

// `count` elements of an array, none when it is empty.
template <class T>
void CopyElements(T *to, const T *from, int count) {
  CopyBytes(to, from, static_cast<Size>(count) * sizeof(T));
}

inline Size StringLength(const char *s) { return __builtin_strlen(s); }

// Byte-for-byte equality up to and including the NUL.
inline bool StringsEqual(const char *a, const char *b) { return __builtin_strcmp(a, b) == 0; }

// A fresh copy of `s`, NUL included, or null when memory runs out.
inline char *CopyString(const char *s) {
  Size size = StringLength(s) + 1;
  char *copy = NewArray<char>(size);
  if (copy != nullptr) CopyBytes(copy, s, size);
  return copy;
}

}  // namespace trovik

#endif  // TROVIK_TABLE_BYTES_H
