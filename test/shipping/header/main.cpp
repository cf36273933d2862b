// The Linux host over packed_tables.cpp, which alone is compiled with the
// packing under test: prints what it sees and each failed check, and ends
// with 0 only when every check passed.

#include <cstdio>
#include <cstdlib>

#include "packed_tables.h"

namespace {

int passed = 0;
int failed = 0;

bool Check(bool ok, const char *what) {
  ++(ok ? passed : failed);
  if (!ok) std::printf("FAILED: %s\n", what);
  return ok;
}

void *Allocate(packed_tables::Size size) { return std::malloc(size); }

}  // namespace

int main() {
  std::printf("sizeof(CTrovik) %zu, a pointer after a char at %zu\n", packed_tables::TableSize(),
              packed_tables::PointerAlignment());
  packed_tables::Run({Check, Allocate, std::free});
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
