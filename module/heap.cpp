// The module's allocation operators, over the process heap: the heap that a
// Visual C++ runtime's own operators use, so the module behaves as one linked
// with that runtime would. It needs no creation at load and no teardown at
// unload, which keeps DllMain empty and the module free of global state.
// Every block a table holds is taken and given back here, inside the module.

#include "platform/windows/win32.h"
#include "table/bytes.h"

namespace {

// HEAP_GENERATE_EXCEPTIONS: a failed allocation raises the system's
// out-of-memory exception, which is how a throwing operator fails without a
// C++ runtime; the table itself only uses the forms that return null.
const unsigned long kRaiseOnFailure = 0x4;

void *Allocate(trovik::Size size, unsigned long flags) {
  // A request of zero bytes still gets a block of its own.
  return HeapAlloc(GetProcessHeap(), flags, size != 0 ? size : 1);
}

void Release(void *block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

namespace std {
const nothrow_t nothrow{};
}  // namespace std

void *operator new(trovik::Size size) { return Allocate(size, kRaiseOnFailure); }
void *operator new[](trovik::Size size) { return Allocate(size, kRaiseOnFailure); }
void *operator new(trovik::Size size, const std::nothrow_t &) noexcept { return Allocate(size, 0); }
void *operator new[](trovik::Size size, const std::nothrow_t &) noexcept {
  return Allocate(size, 0);
}

void operator delete(void *block) noexcept { Release(block); }
void operator delete[](void *block) noexcept { Release(block); }
void operator delete(void *block, trovik::Size) noexcept { Release(block); }
void operator delete[](void *block, trovik::Size) noexcept { Release(block); }
