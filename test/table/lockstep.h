// The one driver of operation sequences, random or a fuzzer's: it runs them on
// a table and on the reference model side by side, with scripted answers, and
// compares every observable result after every step: each call's own result,
// the whole state, and the questions asked (how many, text and caption).

#ifndef TROVIK_TEST_LOCKSTEP_H
#define TROVIK_TEST_LOCKSTEP_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace trovik::test {

// Seeded random bytes of the operation language. The generator is fully
// specified, so a seed gives the same operations everywhere.
class RandomBytes {
 public:
  explicit RandomBytes(std::uint32_t seed) : generator_(seed) {}
  std::vector<std::uint8_t> Next(std::size_t count);

 private:
  std::mt19937 generator_;
};

// How many random operations to run, and over how many keys of the table's
// own in each store from the start.
struct RandomRun {
  long operations;
  int fillers = 0;
};

// Runs the operations of `run` from `random` on a fresh table, a chunk at a
// time. The table starts empty, or with the fillers in each store, so that
// the operations' keys land among them (in stores longer than one group of
// the scan) and each change carries them along. Returns the first
// difference, with the operation's number and the steps that led to it, or a
// leak, or "".
std::string RunRandomOperations(RandomBytes &random, const RandomRun &run);

// The same for the operations a byte string decodes into, all of them.
std::string RunOperations(const std::uint8_t *data, std::size_t size);

}  // namespace trovik::test

#endif  // TROVIK_TEST_LOCKSTEP_H
