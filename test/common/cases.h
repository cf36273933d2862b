// A table of cases, each case a named test of its own: it fills a table
// without a question, makes its calls with scripted answers, and is compared
// on the whole observable state and on the questions asked. Tests
// instantiate it with
//
//   class SetValue : public CaseTest {};
//   TEST_P(SetValue, Behaves) { RunCase(GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(Table, SetValue, ::testing::ValuesIn(kCases), CaseName<Case>);

#ifndef TROVIK_TEST_CASES_H
#define TROVIK_TEST_CASES_H

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Trovik.h"

namespace trovik::test {

using Steps = std::function<void(CTrovik &)>;

struct Case {
  std::string name;           // words; the test's name is made from them
  Steps before;               // asks nothing
  Steps act;                  // may install a WhileAsking hook
  std::vector<bool> answers;  // one per question, in the order asked
  std::string after;          // Describe() of the table afterwards
};

// Runs one case on a fresh table and reports every difference.
void RunCase(const Case &c);

class CaseTest : public ::testing::TestWithParam<Case> {};

// A test name from words: "replace int, yes" -> replace_int_yes.
std::string TestName(const std::string &words);

template <class Param>
std::string CaseName(const ::testing::TestParamInfo<Param> &info) {
  return TestName(info.param.name);
}

// gtest shows a failed case by its name rather than its bytes.
inline void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// One entry in each of the four stores: integer and string keys, each with an
// integer and a string value.
void OneEntryPerStore(CTrovik &t);
extern const char kOneEntryPerStore[];  // its state

}  // namespace trovik::test

#endif  // TROVIK_TEST_CASES_H
