// Timing several ways of doing one operation against each other, batch by
// batch: every round runs one batch of each way in turn, so that the drift of
// a shared machine touches all of them alike and cancels in their ratio.

#ifndef TROVIK_BENCH_COMPARE_H
#define TROVIK_BENCH_COMPARE_H

#include <functional>
#include <string>
#include <vector>

namespace bench {

// One way of doing the operation: `run(times)` does it `times` times.
struct Way {
  std::string name;
  std::function<void(long times)> run;
};

struct Comparison {
  std::vector<double> nanosPerOp;    // per way: the median over the rounds
  std::vector<double> ratioToFirst;  // per way: the median of the rounds' first/this
};

// How long a comparison runs: `rounds` rounds of batches of at least
// `batchSeconds` each.
struct Schedule {
  int rounds;
  double batchSeconds;
};

// Sizes each way's batch to take at least the schedule's batch time, then
// runs its rounds, each starting with the next way so that no way always goes
// first.
Comparison Compare(const std::vector<Way> &ways, const Schedule &schedule);

}  // namespace bench

#endif  // TROVIK_BENCH_COMPARE_H
