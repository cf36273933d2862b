// The shell's commands over a table that runs out of memory.

#include "shell/commands.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>

#include "Trovik.h"
#include "test/support/allocations.h"

namespace trovik::shell {
namespace {

// keys with each allocation of the command failing in turn. Where it is one
// of the table's two key lists, the command fails with its error and shows
// nothing. Where it is the shell's own, the command throws, or the stream it
// writes to goes bad (which the shell reports when it flushes its output).
TEST(ShellCommands, KeysWithoutMemoryForAKeyListFails) {
  CTrovik table;
  table.SetValue(1, 1);
  table.SetValue("k", "v");
  int listsFailed = 0;
  for (long nth = 1;; ++nth) {
    std::ostringstream out;
    Commands commands(table, out);
    std::string error;
    Outcome outcome = Outcome::kQuit;
    test::FailAllocation(nth);
    bool threw = false;
    try {
      outcome = commands.Run("keys", error);
    } catch (const std::bad_alloc &) {
      threw = true;
    }
    bool failed = test::FailedAllocations() > 0;
    test::FailNone();
    if (!failed) break;  // past the command's last allocation
    if (threw || out.bad()) continue;
    ++listsFailed;
    EXPECT_EQ(outcome, Outcome::kFailed) << "allocation " << nth;
    EXPECT_EQ(error, "out of memory") << "allocation " << nth;
    EXPECT_EQ(out.str(), "") << "allocation " << nth;
  }
  EXPECT_EQ(listsFailed, 2) << "the integer keys' list and the string keys'";
}

}  // namespace
}  // namespace trovik::shell
