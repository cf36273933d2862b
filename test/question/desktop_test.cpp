// The desktop question in a child process, with a display named that does not
// exist and the dialog program at its configured install path, absent here:
// nothing can be shown. What is checked is what the question does on its way
// to the program: whether it starts one for the displays named, and each
// allocation point failing in turn.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <bitset>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/ask.h"
#include "platform/words.h"
#include "test/common/question_text.h"
#include "test/question/child.h"
#include "test/question/wrapped_libc.h"

namespace trovik::test::question {
namespace {

using trovik::Answer;

// As the program must get them, and in Windows-1251, as the table passes them.
constexpr char kUtf8Text[] = "Заменить?";
constexpr Cp1251 kText(kUtf8Text);

struct DesktopReport {
  Answer answer = Answer::kCannotAsk;
  long allocations = 0;  // allocation points passed
  long outstanding = 0;  // blocks left allocated
  long writes = 0;
  bool sameDescriptors = false;
  long spawns = 0;
  long inheritablePipeEnds = 0;
  char caption[256] = {};  // as given to the last program started
  char text[256] = {};
};

struct Asked {
  bool reported = false;
  DesktopReport report;
  std::string output;  // on the child's standard output and error
};

// The displays named in the child's environment; null leaves a variable unset.
struct Displays {
  const char *x11;
  const char *wayland;
};
const Displays kX11Only = {":999", nullptr};  // no server there

void Name(const char *variable, const char *value) {
  if (value == nullptr) {
    unsetenv(variable);
  } else {
    setenv(variable, value, 1);
  }
}

// The child's ends of its pipes to the test: its report, and its standard
// output and error. One argument, so that the two cannot be swapped.
struct ChildEnds {
  int report;
  int output;
};

[[noreturn]] void RunChild(long failAllocation, Displays displays, ChildEnds ends) {
  dup2(ends.output, STDOUT_FILENO);
  dup2(ends.output, STDERR_FILENO);
  close(ends.output);
  Name("DISPLAY", displays.x11);
  Name("WAYLAND_DISPLAY", displays.wayland);
  setenv("LC_ALL", "C.UTF-8", 1);
  std::bitset<1024> before = OpenDescriptors();
  WatchAllocations(failAllocation);
  const trovik::Way kDesktopOnly[] = {trovik::AskOnDesktop};
  Answer answer = trovik::AskInTurn(trovik::Question{kText.bytes, kCaptionCp1251}, kDesktopOnly, 1);
  StopWatching();
  DesktopReport result;
  result.answer = answer;
  result.allocations = AllocationPoints();
  result.outstanding = BlocksOutstanding();
  result.writes = Writes();
  result.sameDescriptors = OpenDescriptors() == before;
  result.spawns = Spawns();
  result.inheritablePipeEnds = InheritablePipeEndsAtSpawn();
  snprintf(result.caption, sizeof result.caption, "%s", SpawnArgument(1));
  snprintf(result.text, sizeof result.text, "%s", SpawnArgument(2));
  ExitReporting(ends.report, &result, sizeof result);
}

// Asks in a child, so that neither its environment nor a failure it causes
// reaches the other tests.
Asked AskInChild(long failAllocation, Displays displays = kX11Only) {
  int output[2];
  if (pipe(output) != 0) abort();
  Child child([&](int report) {
    close(output[0]);
    RunChild(failAllocation, displays, {report, output[1]});
  });
  close(output[1]);
  Asked asked;
  asked.reported = child.Finish(&asked.report, sizeof asked.report);
  char chunk[4096];
  for (ssize_t got; (got = read(output[0], chunk, sizeof chunk)) > 0;) {
    asked.output.append(chunk, static_cast<size_t>(got));
  }
  close(output[0]);
  return asked;
}

void ExpectRefusedLeavingNothing(const Asked &asked) {
  EXPECT_EQ(asked.report.answer, Answer::kCannotAsk);
  EXPECT_EQ(asked.report.outstanding, 0) << "blocks left allocated";
  EXPECT_TRUE(asked.report.sameDescriptors) << "a descriptor left open";
  EXPECT_EQ(asked.report.writes, 0);
  EXPECT_EQ(asked.output, "");
}

// Without a failure the program is looked for with the question in UTF-8,
// and, absent, is no answer.
TEST(DesktopAllocationFailure, CleanRunStartsTheProgramWithUtf8) {
  Asked asked = AskInChild(-1);
  ASSERT_TRUE(asked.reported);
  EXPECT_EQ(asked.report.spawns, 1);
  EXPECT_STREQ(asked.report.caption, kCaptionUtf8);
  EXPECT_STREQ(asked.report.text, kUtf8Text);
  EXPECT_EQ(asked.report.inheritablePipeEnds, 0) << "the answer pipe is not close-on-exec";
  ExpectRefusedLeavingNothing(asked);
}

// A program is started only where a display is named: an empty variable
// names none.
TEST(DesktopDisplays, ProgramStartedOnlyForANamedDisplay) {
  struct Case {
    const char *name;
    Displays displays;
    long spawns;
  };
  const Case kCases[] = {
      {"X11 alone", {":999", nullptr}, 1},
      {"Wayland alone", {nullptr, "wayland-999"}, 1},
      {"both", {":999", "wayland-999"}, 1},
      {"X11 and an empty Wayland", {":999", ""}, 1},
      {"an empty Wayland and an unset X11", {nullptr, ""}, 0},
      {"an empty X11 and an unset Wayland", {"", nullptr}, 0},
      {"both empty", {"", ""}, 0},
      {"neither", {nullptr, nullptr}, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Asked asked = AskInChild(-1, c.displays);
    ASSERT_TRUE(asked.reported);
    EXPECT_EQ(asked.report.spawns, c.spawns);
    ExpectRefusedLeavingNothing(asked);
  }
}

// Each allocation point failing in turn: no program started with a text
// missing or unconverted, nothing left behind, nothing written.
TEST(DesktopAllocationFailure, EachFailureRefusesAndLeavesNothing) {
  Asked clean = AskInChild(-1);
  ASSERT_TRUE(clean.reported);
  long points = clean.report.allocations;
  RecordProperty("allocation_points", static_cast<int>(points));
  ASSERT_GE(points, 5);  // two converters, two texts and the pipe at least
  for (long failing = 0; failing < points; ++failing) {
    SCOPED_TRACE("allocation point " + std::to_string(failing));
    Asked asked = AskInChild(failing);
    ASSERT_TRUE(asked.reported);
    EXPECT_EQ(asked.report.spawns, 0) << "started with text " << asked.report.text;
    ExpectRefusedLeavingNothing(asked);
  }
}

}  // namespace
}  // namespace trovik::test::question
