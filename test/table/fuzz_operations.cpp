// The fuzz target: the input is a sequence of operations (the language of
// test/table/operations.h), run on a table and on the reference model.
// Any difference, leaked block or sanitizer report is a crash; a crash file replays
// with `trovik_fuzz FILE` (or `trovik_fuzz_replay FILE` without libFuzzer).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test/table/lockstep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string failure = trovik::test::RunOperations(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "table and model differ: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
