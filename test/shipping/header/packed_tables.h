// A short program over tables in a host's own storage, for hosts that build
// with packing of their own: packed_tables.cpp includes Trovik.h under the
// packing its build asks for, and checks the bytes after each table.
//
// Built with TROVIK_HOST_PACK=N, the packing the host's settings ask for
// (compiler options such as /Zp4 or -fpack-struct=4, or with
// TROVIK_HOST_PACK_PRAGMA, #pragma pack(push, N) around the include).
// No C or C++ runtime is needed: the Windows hosts have none.

#ifndef TROVIK_TEST_SHIPPING_HEADER_PACKED_TABLES_H
#define TROVIK_TEST_SHIPPING_HEADER_PACKED_TABLES_H

namespace packed_tables {

typedef decltype(sizeof 0) Size;

// What the host gives the program: a check that counts and reports, and a
// block of exactly `size` bytes from its heap, so a checker of heap bounds
// (valgrind) sees a write past the table.
struct Host {
  bool (*check)(bool ok, const char *what);
  void *(*allocate)(Size size);
  void (*release)(void *block);
};

// sizeof(CTrovik) as this host sees it.
Size TableSize();

// The alignment this host's packing gives a pointer after a char: what its
// settings ask for, or the pointer's own where that is smaller.
Size PointerAlignment();

// Checks that the packing is in force, then uses a table in automatic
// storage followed by canary bytes and one in an exact heap block.
void Run(const Host &host);

}  // namespace packed_tables

#endif  // TROVIK_TEST_SHIPPING_HEADER_PACKED_TABLES_H
