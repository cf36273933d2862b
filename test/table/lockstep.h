// Runs operations on a table and on the reference model side by side, with
// scripted answers, and compares every observable result after every step:
// each call's own result, the whole state, and the questions asked (how many,
// text and caption).

#ifndef TROVIK_TEST_LOCKSTEP_H
#define TROVIK_TEST_LOCKSTEP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Trovik.h"
#include "test/table/model.h"
#include "test/table/operations.h"

namespace trovik::test {

class Lockstep {
 public:
  // Both start empty, or with `fillers` keys of their own in each store, so
  // that the operations' keys land among them (in stores longer than one
  // group of the scan) and each change carries them along.
  explicit Lockstep(int fillers = 0);

  // Runs one operation on both; returns what differs, or "" when all agree.
  std::string Step(const Operation &op);

 private:
  std::string Run(const Operation &op);
  template <class Key, class Value>
  std::string Set(const Operation &op, const Key &key, const Value &value);
  template <class Key>
  std::string Read(Call call, const Key &key);  // GetValue or GetType
  template <class Key>
  std::string Remove(const Key &key);
  std::string List(Call call);  // GetKeyInt or GetKeyStr
  void Arm();
  void Disarm();
  std::string Compare();
  std::string CompareAfterFailure(const Model &before);
  std::string QuestionTexts();

  CTrovik table_;
  Model model_;
  std::size_t expectedQuestions_ = 0;
  int failAt_ = 0;   // the allocation of the table's call that is to fail
  long failed_ = 0;  // allocations that did fail in this step
};

// Counts the blocks that are live when it is made, for Leaked() to compare.
// The answerer's own blocks are made before the count starts.
class LeakWatch {
 public:
  LeakWatch();
  // "" or how many blocks were leaked since.
  std::string Leaked() const;

 private:
  long baseline_;
};

// The operations up to and including `last`, at most the last 30, one a line.
std::string ShowSteps(const std::vector<Operation> &ops, std::size_t last);

// Runs operations step by step on a fresh table. Returns the first
// difference, with the step and the operations that led to it, or a leak,
// or "".
std::string RunOperations(const std::vector<Operation> &ops);

// The same for the bytes of the operation language.
std::string RunOperations(const std::uint8_t *data, std::size_t size);

}  // namespace trovik::test

#endif  // TROVIK_TEST_LOCKSTEP_H
