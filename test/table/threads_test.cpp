// Eight threads each drive tables of their own at once, every step compared
// with a model of their own: the library keeps no shared state, so under
// ThreadSanitizer nothing races and every thread sees only its own tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "test/table/lockstep.h"

namespace trovik::test {
namespace {

const int kThreads = 8;
const int kTablesPerThread = 50;
const int kOperationsPerTable = 500;

// Runs one thread's tables one after another; returns the first difference.
std::string DriveTables(std::uint32_t seed) {
  RandomBytes random(seed);
  for (int table = 0; table < kTablesPerThread; ++table) {
    std::string failure = RunRandomOperations(random, RandomRun{kOperationsPerTable});
    if (!failure.empty()) return "seed " + std::to_string(seed) + ": " + failure;
  }
  return "";
}

TEST(Threads, EightThreadsEachWithTablesOfTheirOwn) {
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i, &failures] { failures[i] = DriveTables(100 + i); });
  }
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(failures[i], "") << "thread " << i;
}

}  // namespace
}  // namespace trovik::test
