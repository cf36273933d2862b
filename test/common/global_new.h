// Replaces every global allocation form a program may call with two
// functions of the program's own: `allocate(size)`, null when it fails, and
// `release(block)`, which takes null too. The throwing forms throw
// std::bad_alloc where `allocate` fails. Used once per program, at namespace
// scope.

#ifndef TROVIK_TEST_COMMON_GLOBAL_NEW_H
#define TROVIK_TEST_COMMON_GLOBAL_NEW_H

#include <cstddef>
#include <new>

// The single and array forms share one path, so `allocate` sees `new int` and `new int[4]` alike,
// told apart by size only. The throwing forms turn its null into an exception through
// AllocateOrThrow; the nothrow forms pass the null on and are noexcept, so an exception leaving
// `allocate` there ends the program. For size 0 it must still return a block, or `new char[0]`
// would throw. The sized deletes drop the size, so `release` has to manage with the pointer alone.
// The nothrow deletes run when a constructor throws inside a nothrow new. Expand it outside any
// namespace, since these operators must be global.
#define TROVIK_REPLACE_GLOBAL_NEW(allocate, release)                                               \
  namespace {                                                                                      \
  void *AllocateOrThrow(std::size_t size) {                                                        \
    void *block = allocate(size);                                                                  \
    if (block == nullptr) throw std::bad_alloc();                                                  \
    return block;                                                                                  \
  }                                                                                                \
  }                                                                                                \
  void *operator new(std::size_t size) { return AllocateOrThrow(size); }                           \
  void *operator new[](std::size_t size) { return AllocateOrThrow(size); }                         \
  void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); } \
  void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {                        \
    return allocate(size);                                                                         \
  }                                                                                                \
  void operator delete(void *p) noexcept { release(p); }                                           \
  void operator delete[](void *p) noexcept { release(p); }                                         \
  void operator delete(void *p, std::size_t) noexcept { release(p); }                              \
  void operator delete[](void *p, std::size_t) noexcept { release(p); }                            \
  void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }                   \
  void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }

#endif  // TROVIK_TEST_COMMON_GLOBAL_NEW_H
