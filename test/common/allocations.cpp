#include "test/common/allocations.h"

#include <cstdlib>

#include "test/common/global_new.h"

namespace trovik::test {
namespace {

// Per thread, so that threads each driving tables of their own can count and
// fail allocations without touching one another's.
thread_local long live = 0;
thread_local long made = 0;
thread_local long failAt = 0;  // 0: fail none
thread_local bool failAfter = false;
thread_local long failed = 0;
thread_local int uncounted = 0;

}  // namespace

long LiveBlocks() { return live; }
long AllocationCount() { return made; }
void ResetAllocationCount() { made = 0; }

void FailAllocation(long nth, bool andAfter) {
  made = 0;
  failed = 0;
  failAfter = andAfter;
  failAt = nth;
}

void FailNone() { failAt = 0; }
long FailedAllocations() { return failed; }

UncountedScope::UncountedScope() { ++uncounted; }
UncountedScope::~UncountedScope() { --uncounted; }

}  // namespace trovik::test

// ThreadSanitizer brings allocation operators of its own, which cannot be
// replaced; its build counts nothing and runs only the threaded tests.
#if !defined(TROVIK_SANITIZER_OWNS_NEW)

namespace {

using namespace trovik::test;

void *Allocate(std::size_t size) {
  long n = uncounted == 0 ? ++made : 0;
  if (n != 0 && failAt != 0 && (n == failAt || (failAfter && n > failAt))) {
    ++failed;
    return nullptr;
  }
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) ++live;
  return p;
}

void Release(void *p) {
  if (p == nullptr) return;
  --live;
  std::free(p);
}

}  // namespace

TROVIK_REPLACE_GLOBAL_NEW(Allocate, Release)

#endif  // TROVIK_SANITIZER_OWNS_NEW
