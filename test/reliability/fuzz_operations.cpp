// The fuzz target: the input is a sequence of operations (the language of
// test/support/operations.h), run on a table and on the reference model.
// Any difference, leak or sanitizer report is a crash; a crash file replays
// with `trovik_fuzz FILE` (or `trovik_fuzz_replay FILE` without libFuzzer).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test/support/allocations.h"
#include "test/support/lockstep.h"
#include "test/support/scripted_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace trovik::test;
  ResetAnswers();  // the answerer's own blocks exist before the count starts
  ExpectedText();
  ExpectedCaption();
  long before = LiveBlocks();
  std::string failure = RunOperations(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "table and model differ at %s\n", failure.c_str());
    std::abort();
  }
  if (LiveBlocks() != before) {
    std::fprintf(stderr, "%ld blocks leaked\n", LiveBlocks() - before);
    std::abort();
  }
  return 0;
}
