// The test binary's own global allocation operators: they count live blocks
// and can fail chosen allocations, so tests can see leaks and prove that a
// failed allocation leaves a table as it was. Everything here is per thread:
// a block released by another thread than the one that made it is counted
// there.

#ifndef TROVIK_TEST_ALLOCATIONS_H
#define TROVIK_TEST_ALLOCATIONS_H

#include <cstddef>

namespace trovik::test {

// Blocks allocated through operator new and not yet released.
long LiveBlocks();

// Allocations made since the last ResetAllocationCount().
long AllocationCount();
void ResetAllocationCount();

// Fails the allocation numbered `nth` (1-based, counted from now) and, when
// `andAfter`, every one after it. FailNone() ends it.
void FailAllocation(long nth, bool andAfter = false);
void FailNone();

// Allocations that FailAllocation made fail since it was called.
long FailedAllocations();

// While one exists on a thread, that thread's allocations are neither
// counted nor failed: for the test's own bookkeeping inside a table's call.
class UncountedScope {
 public:
  UncountedScope();
  ~UncountedScope();
  UncountedScope(const UncountedScope &) = delete;
  UncountedScope &operator=(const UncountedScope &) = delete;
};

}  // namespace trovik::test

#endif  // TROVIK_TEST_ALLOCATIONS_H
