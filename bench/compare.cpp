/*
 * Measures the time per operation of several ways, fixing a batch size for each first and then
 * running the batches interleaved, round by round. The result holds medians over the rounds, both
 * of the times and of the ratios within a round.
 */
#include "bench/compare.h"

#include <algorithm>
#include <chrono>

namespace bench {
namespace {

double SecondsFor(const Way &way, long times) {
  auto start = std::chrono::steady_clock::now();
  way.run(times);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Doubles the batch until it lasts long enough; this also warms the way up.
long BatchSize(const Way &way, double batchSeconds) {
  long times = 1;
  while (SecondsFor(way, times) < batchSeconds) times *= 2;
  return times;
}

// Takes a copy because nth_element reorders it: Compare still needs nanos[0] in round order for
// the ways that follow. The list must not be empty.
double Median(std::vector<double> values) {
  auto middle = values.begin() + static_cast<long>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

Comparison Compare(const std::vector<Way> &ways, const Schedule &schedule) {
  int rounds = schedule.rounds;
  std::size_t count = ways.size();
  std::vector<long> batch(count);
  for (std::size_t w = 0; w < count; ++w) batch[w] = BatchSize(ways[w], schedule.batchSeconds);

  std::vector<std::vector<double>> nanos(count, std::vector<double>(rounds));
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < count; ++k) {
      // With four ways, round 1 runs 1, 2, 3, 0.
      std::size_t w = (static_cast<std::size_t>(r) + k) % count;
      nanos[w][r] = SecondsFor(ways[w], batch[w]) * 1e9 / static_cast<double>(batch[w]);
    }
  }

  Comparison result;
  for (std::size_t w = 0; w < count; ++w) {
    std::vector<double> ratios(rounds);
    // 40 ns for the first and 20 ns here give 2.
    for (int r = 0; r < rounds; ++r) ratios[r] = nanos[0][r] / nanos[w][r];
    result.nanosPerOp.push_back(Median(nanos[w]));
    result.ratioToFirst.push_back(Median(ratios));
  }
  return result;
}

}  // namespace bench
