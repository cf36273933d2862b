// Seeded random operation sequences over a small key space, run against the
// reference model with every result compared after every step. A longer run,
// with any seed and length:
//   TROVIK_MODEL_SEED=123 TROVIK_MODEL_OPS=10000000 trovik_reliability_tests
//       --gtest_filter='Model.*'

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "test/support/lockstep.h"

namespace trovik::test {
namespace {

// Bytes of the operation language; the generator is fully specified, so a
// seed gives the same sequence everywhere.
std::vector<std::uint8_t> RandomBytes(std::uint32_t seed, long operations) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(operations) * 3);
  for (std::uint8_t &b : bytes) b = static_cast<std::uint8_t>(generator() & 0xFF);
  return bytes;
}

// The number of operations run, or -1 when the table and the model differ.
long RunSeed(std::uint32_t seed, long operations) {
  std::vector<std::uint8_t> bytes = RandomBytes(seed, operations);
  long steps = 0;
  std::string failure = RunOperations(bytes.data(), bytes.size(), &steps);
  EXPECT_TRUE(failure.empty()) << "seed " << seed << ", " << operations << " operations, "
                               << failure;
  return failure.empty() ? steps : -1;
}

struct Batch {
  std::uint32_t firstSeed;
  int seeds;
  long operations;  // at most, per seed: an operation inside a question takes two
};

// Long sequences that fill the key space and churn it, and many short ones
// that start from an empty table.
const Batch kBatches[] = {{1, 20, 5000}, {1000, 500, 100}};

TEST(Model, RandomSequencesAgreeWithTheModel) {
  long total = 0;
  for (const Batch &batch : kBatches) {
    for (int i = 0; i < batch.seeds; ++i) {
      long steps = RunSeed(batch.firstSeed + static_cast<std::uint32_t>(i), batch.operations);
      if (steps < 0) return;  // the first difference says enough
      total += steps;
    }
  }
  std::printf("model comparison: %ld operations from fixed seeds\n", total);
}

TEST(Model, SeedFromTheEnvironment) {
  const char *seed = std::getenv("TROVIK_MODEL_SEED");
  if (seed == nullptr)
    GTEST_SKIP() << "set TROVIK_MODEL_SEED (and TROVIK_MODEL_OPS) for a longer run";
  const char *ops = std::getenv("TROVIK_MODEL_OPS");
  long operations = ops != nullptr ? std::atol(ops) : 1000000;
  long steps = RunSeed(static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)), operations);
  std::printf("model comparison: %ld operations from seed %s\n", steps, seed);
}

}  // namespace
}  // namespace trovik::test
