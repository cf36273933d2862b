// Seeded random operation sequences over a small key space, run against the
// reference model with every result compared after every step. A longer run,
// with any seed and length:
//   TROVIK_MODEL_SEED=123 TROVIK_MODEL_OPS=10000000 trovik_reliability_tests
//       --gtest_filter='Model.*'

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "test/common/cases.h"
#include "test/table/lockstep.h"

namespace trovik::test {
namespace {

// False when the table and the model differ or a block leaked.
bool RunSeed(std::uint32_t seed, const RandomRun &run) {
  RandomBytes random(seed);
  std::string failure = RunRandomOperations(random, run);
  EXPECT_EQ(failure, "") << "seed " << seed;
  return failure.empty();
}

struct Batch {
  const char *name;
  std::uint32_t firstSeed;
  int seeds;
  long operations;  // per seed
  int fillers;      // keys of the table's own in each store from the start
};

void PrintTo(const Batch &batch, std::ostream *out) { *out << batch.name; }

// Long sequences that fill the key space and churn it, many short ones that
// start from an empty table, and some among 20 other keys in each store,
// where every search goes through the widest groups of the scan and every
// change carries the others' keys and fingerprints along.
const Batch kBatches[] = {
    {"long sequences churning the key space", 1, 16, 5000, 0},
    {"short sequences from an empty table", 1000, 500, 100, 0},
    {"among 20 other keys in each store", 5000, 8, 2000, 20},
};

class RandomSequences : public ::testing::TestWithParam<Batch> {};

TEST_P(RandomSequences, AgreeWithTheModel) {
  const Batch &batch = GetParam();
  for (int i = 0; i < batch.seeds; ++i) {
    std::uint32_t seed = batch.firstSeed + static_cast<std::uint32_t>(i);
    if (!RunSeed(seed, RandomRun{batch.operations, batch.fillers}))
      return;  // the first difference says enough
  }
  std::printf("model comparison, %s: %ld operations from fixed seeds\n", batch.name,
              batch.seeds * batch.operations);
}

INSTANTIATE_TEST_SUITE_P(Model, RandomSequences, ::testing::ValuesIn(kBatches), CaseName<Batch>);

TEST(Model, SeedFromTheEnvironment) {
  const char *seed = std::getenv("TROVIK_MODEL_SEED");
  if (seed == nullptr)
    GTEST_SKIP() << "set TROVIK_MODEL_SEED (and TROVIK_MODEL_OPS) for a longer run";
  const char *ops = std::getenv("TROVIK_MODEL_OPS");
  long operations = ops != nullptr ? std::atol(ops) : 1000000;
  RunSeed(static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)), RandomRun{operations});
  std::printf("model comparison: %ld operations from seed %s\n", operations, seed);
}

}  // namespace
}  // namespace trovik::test
