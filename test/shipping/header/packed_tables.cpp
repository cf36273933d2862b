// Compiled with the host's packing in force where it meets Trovik.h, as a
// host with such settings compiles it: its own structures packed, the table's
// layout the library's. Nothing here puts a question: only new keys are
// stored.

#include "packed_tables.h"

#if defined(TROVIK_HOST_PACK_PRAGMA)
// _Pragma, since #pragma pack(push, NAME) takes a macro's name for a label.
#define TROVIK_STRING(text) #text
#define TROVIK_PRAGMA(text) _Pragma(TROVIK_STRING(text))
TROVIK_PRAGMA(pack(push, TROVIK_HOST_PACK))
#endif
#include "Trovik.h"
// Laid out by the packing the header met.
struct PackedProbe {
  char before;
  void *pointer;
};
#if defined(TROVIK_HOST_PACK_PRAGMA)
#pragma pack(pop)
#endif

#if defined(_WIN32)
inline void *operator new(packed_tables::Size, void *where) noexcept { return where; }
#else
#include <new>
#endif

namespace packed_tables {
namespace {

const Size kCanaryBytes = 32;
const unsigned char kCanary = 0xA5;

bool Same(const void *value, const char *expected) {
  const char *a = static_cast<const char *>(value);
  if (a == nullptr) return false;
  while (*a != '\0' && *a == *expected) {
    ++a;
    ++expected;
  }
  return *a == *expected;
}

bool IntIs(void *value, int expected) {
  return value != nullptr && *static_cast<int *>(value) == expected;
}

// Every member, the key lists last written at the end of the object.
void UseTable(CTrovik &t, const Host &host) {
  t.SetValue(1, 10);
  t.SetValue(2, "two");
  t.SetValue("three", 3);
  t.SetValue("four", "4");
  host.check(t.GetMax() == 4 && t.GetInt() == 2 && t.GetStr() == 2, "counts");
  host.check(IntIs(t.GetValue(1), 10) && Same(t.GetValue(2), "two"), "integer keys' values");
  host.check(IntIs(t.GetValue("three"), 3) && Same(t.GetValue("four"), "4"), "string keys' values");
  host.check(t.GetType(2) == TYPE_STR && t.GetType("three") == TYPE_INT, "kinds");
  int *ints = t.GetKeyInt();
  char **strings = t.GetKeyStr();
  host.check(ints != nullptr && ints[0] == 1 && ints[1] == 2, "GetKeyInt");
  host.check(strings != nullptr && Same(strings[0], "three") && Same(strings[1], "four"),
             "GetKeyStr");
  host.check(t.DelKey(2) && t.DelKey("three") && !t.DelKey(2), "DelKey");
  host.check(t.GetMax() == 2 && t.GetValue(2) == nullptr && IntIs(t.GetValue(1), 10),
             "after the removals");
}

// Through a pointer, so that the call goes through the virtual table.
void End(CTrovik *t) { t->~CTrovik(); }

void AutomaticStorageWithCanary(const Host &host) {
  alignas(CTrovik) unsigned char storage[sizeof(CTrovik) + kCanaryBytes];
  for (Size at = sizeof(CTrovik); at < sizeof storage; ++at) storage[at] = kCanary;
  CTrovik *t = new (storage) CTrovik;
  UseTable(*t, host);
  End(t);
  bool intact = true;
  for (Size at = sizeof(CTrovik); at < sizeof storage; ++at) intact &= storage[at] == kCanary;
  host.check(intact, "the bytes after the table are untouched");
}

void ExactHeapBlock(const Host &host) {
  void *block = host.allocate(sizeof(CTrovik));
  if (!host.check(block != nullptr, "a block for the table")) return;
  CTrovik *t = new (block) CTrovik;
  UseTable(*t, host);
  End(t);
  host.release(block);
}

}  // namespace

Size TableSize() { return sizeof(CTrovik); }

Size PointerAlignment() { return __builtin_offsetof(PackedProbe, pointer); }

void Run(const Host &host) {
  Size asked = TROVIK_HOST_PACK;
  Size expected = asked < sizeof(void *) ? asked : sizeof(void *);
  host.check(PointerAlignment() == expected, "the host's packing is in force");
  AutomaticStorageWithCanary(host);
  ExactHeapBlock(host);
}

}  // namespace packed_tables
