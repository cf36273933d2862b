// The shell's commands over a table that runs out of memory.

#include "shell/commands.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>

#include "Trovik.h"
#include "test/common/allocations.h"

namespace trovik::shell {
namespace {

// What a command run ended with.
struct Result {
  Outcome outcome;
  std::string error;
  std::string shown;
};

// Runs `line` over a table that `fill` fills, with each allocation of the
// command failing in turn, and calls `check` with its Result wherever the
// allocation that failed was the table's. Where it was the shell's own, the
// command throws, or the stream it writes to goes bad (which the shell reports
// when it flushes its output); those runs are left out. Returns how many runs
// were checked.
template <class Fill, class Check>
int WithEachAllocationFailing(const std::string &line, Fill fill, Check check) {
  for (long nth = 1, checked = 0;; ++nth) {
    CTrovik table;
    fill(table);
    std::ostringstream out;
    Commands commands(table, out);
    std::string error;
    Outcome outcome = Outcome::kQuit;
    bool threw = false;
    test::FailAllocation(nth);
    try {
      outcome = commands.Run(line, error);
    } catch (const std::bad_alloc &) {
      threw = true;
    }
    bool failed = test::FailedAllocations() > 0;
    test::FailNone();
    if (!failed) return static_cast<int>(checked);  // past the command's last allocation
    if (threw || out.bad()) continue;
    ++checked;
    SCOPED_TRACE("allocation " + std::to_string(nth));
    check(Result{outcome, error, out.str()});
  }
}

// Without memory for either key list, keys fails with its error and shows
// nothing.
TEST(ShellCommands, KeysWithoutMemoryForAKeyListFails) {
  int checked = WithEachAllocationFailing(
      "keys",
      [](CTrovik &t) {
        t.SetValue(1, 1);
        t.SetValue("k", "v");
      },
      [](const Result &result) {
        EXPECT_EQ(result.outcome, Outcome::kFailed);
        EXPECT_EQ(result.error, "out of memory");
        EXPECT_EQ(result.shown, "");
      });
  EXPECT_EQ(checked, 2) << "the integer keys' list and the string keys'";
}

// A new key the table has no memory for is shown absent, and not as a
// present key that kept its value.
TEST(ShellCommands, SetWithoutMemoryShowsTheKeyAbsent) {
  int checked = WithEachAllocationFailing(
      "set 1 \"v\"", [](CTrovik &) {},
      [](const Result &result) {
        EXPECT_EQ(result.outcome, Outcome::kDone);
        EXPECT_EQ(result.shown, "1: not found\n");
      });
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace trovik::shell
