// What the table guarantees beyond its plain behaviour: a failed allocation
// changes nothing, arguments may point into the table, the host may re-enter
// while the question is open, null strings do nothing, and no list leaks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Trovik.h"
#include "test/support/allocations.h"
#include "test/support/observe.h"
#include "test/support/scripted_answers.h"

namespace trovik::test {
namespace {

using Steps = std::function<void(CTrovik &)>;

// One entry for each pairing of key and value kind, all under new keys, so no question is asked.
// In each group int values come before the bar: ints [1=10 | 2="two"] strs ["three"=3 |
// "four"="4"].
void FourStores(CTrovik &t) {
  t.SetValue(1, 10);
  t.SetValue(2, "two");
  t.SetValue("three", 3);
  t.SetValue("four", "4");
}

struct Call {
  const char *name;
  Steps act;
  // Queued before the call; empty where the key is new or is removed, as the question comes up
  // only when a present key is set.
  std::vector<bool> answers;
};

const Call kChangingCalls[] = {
    {"new int key", [](CTrovik &t) { t.SetValue(5, 50); }, {}},
    {"new string key and value", [](CTrovik &t) { t.SetValue("five", "5"); }, {}},
    {"replace string value", [](CTrovik &t) { t.SetValue(2, "deux"); }, {true}},
    {"move int to string value", [](CTrovik &t) { t.SetValue(1, "one"); }, {true}},
    {"move string to int value", [](CTrovik &t) { t.SetValue("four", 4); }, {true}},
    {"del int key", [](CTrovik &t) { t.DelKey(2); }, {}},
    {"del string key", [](CTrovik &t) { t.DelKey("three"); }, {}},
    {"key lists",
     [](CTrovik &t) {
       t.GetKeyInt();
       t.GetKeyStr();
     },
     {}},
};

// Fails each allocation of each call in turn: the table ends either as it
// was or as the call leaves it when nothing fails, and nothing leaks.
TEST(Soundness, FailedAllocationLeavesTheTableAsItWas) {
  for (const Call &call : kChangingCalls) {
    SCOPED_TRACE(call.name);
    std::string before, after;
    {
      CTrovik t;
      FourStores(t);
      before = Describe(t);
      ResetAnswers();
      for (bool yes : call.answers) QueueAnswer(yes);
      call.act(t);
      after = Describe(t);
    }
    ResetAnswers();
    long baseline = LiveBlocks();
    // The loop ends with the first nth past the call's last allocation: a call with two
    // allocations runs three times, the last without a failure.
    for (long nth = 1;; ++nth) {
      long failed;
      {
        CTrovik t;
        FourStores(t);
        ResetAnswers();
        for (bool yes : call.answers) QueueAnswer(yes);
        // Armed after the table is filled and the answers are queued, and switched off before
        // Describe, so that only allocations made during the call can fail.
        FailAllocation(nth);
        call.act(t);
        failed = FailedAllocations();
        FailNone();
        std::string now = Describe(t);
        // After a failure only the state before the call is accepted, even if the call could have
        // finished without that memory.
        if (failed == 0) {
          EXPECT_EQ(now, after);
        } else if (now != before) {
          ADD_FAILURE() << "allocation " << nth << " failed and left " << now;
        }
        t.SetValue("works", "afterwards");
        EXPECT_EQ(t.GetType("works"), TYPE_STR);
      }
      ResetAnswers();
      EXPECT_EQ(LiveBlocks(), baseline) << "leak after allocation " << nth << " failed";
      if (failed == 0) break;
    }
  }
}

// Each SetValue after the first two passes a string that the table itself owns and may release
// while storing the new value. "k" goes from "k" to 5, then to "one" and back to "k". All four
// answers are used up, so each of these calls found its key present.
TEST(Soundness, ArgumentsMayPointIntoTheTable) {
  ResetAnswers();
  CTrovik t;
  t.SetValue("k", "k");
  t.SetValue(1, "one");
  QueueAnswer(true);
  t.SetValue(1, static_cast<const char *>(t.GetValue(1)));  // its own value
  QueueAnswer(true);
  t.SetValue(static_cast<const char *>(t.GetValue("k")), 5);  // the value of the key that moves
  QueueAnswer(true);
  char **keys = t.GetKeyStr();
  t.SetValue(keys[0], static_cast<const char *>(t.GetValue(1)));  // a list string as key
  QueueAnswer(true);
  t.SetValue(keys[0], keys[0]);
  EXPECT_EQ(Describe(t), R"(ints [| 1="one"] strs [| "k"="k"])");
  EXPECT_EQ(PendingAnswers(), 0u);
}

struct Reentry {
  const char *name;
  Steps whileAsking;
  std::vector<bool> answers;  // a nested question is answered first
  const char *after;          // after SetValue(1, 2) on ints [1=1 |] with yes
};

// A position found before the question may be stale after it. In the second row 1 is removed and
// 3=3 takes its place, so a write to the old position would change 3; the yes adds 1 behind it
// instead. In the third row the first yes lets the nested call move 1 to "x", and the second lets
// the outer call set it to 2.
const Reentry kReentries[] = {
    {"key removed meanwhile: added anew",
     [](CTrovik &t) { EXPECT_TRUE(t.DelKey(1)); },
     {true},
     R"(ints [1=2 |] strs [|])"},
    {"another key in its place meanwhile: added anew",
     [](CTrovik &t) {
       EXPECT_TRUE(t.DelKey(1));
       t.SetValue(3, 3);
     },
     {true},
     R"(ints [3=3 1=2 |] strs [|])"},
    {"key moved meanwhile: moved back",
     [](CTrovik &t) { t.SetValue(1, "x"); },
     {true, true},
     R"(ints [1=2 |] strs [|])"},
    {"nested question refused",
     [](CTrovik &t) { t.SetValue(1, "x"); },
     {false, true},
     R"(ints [1=2 |] strs [|])"},
    {"stores regrown meanwhile",
     [](CTrovik &t) {
       for (int k = 10; k < 20; ++k) t.SetValue(k, k);
       t.GetKeyInt();
     },
     {true},
     R"(ints [1=2 10=10 11=11 12=12 13=13 14=14 15=15 16=16 17=17 18=18 19=19 |] strs [|])"},
};

TEST(Soundness, ReentryWhileTheQuestionIsOpen) {
  for (const Reentry &r : kReentries) {
    SCOPED_TRACE(r.name);
    ResetAnswers();
    CTrovik t;
    t.SetValue(1, 1);
    for (bool yes : r.answers) QueueAnswer(yes);
    // Runs inside the next SetValue, and only once, so a nested question does not run it again.
    WhileAsking([&t, &r] { r.whileAsking(t); });
    t.SetValue(1, 2);
    EXPECT_EQ(Describe(t), r.after);
    EXPECT_EQ(PendingAnswers(), 0u);
  }
}

TEST(Soundness, NullStringsDoNothing) {
  ResetAnswers();
  CTrovik t;
  FourStores(t);
  std::string before = Describe(t);
  const char *none = nullptr;
  t.SetValue(none, 1);
  t.SetValue(none, "v");
  t.SetValue("k", none);
  t.SetValue(1, none);
  t.SetValue(none, none);
  EXPECT_EQ(t.GetValue(none), nullptr);
  EXPECT_EQ(t.GetType(none), TYPE_NONE);
  EXPECT_FALSE(t.DelKey(none));
  EXPECT_EQ(Describe(t), before);
  // Key 1 is present, so SetValue(1, none) must notice the null before it asks.
  EXPECT_TRUE(QuestionsAsked().empty());
}

TEST(Soundness, KeyListCopiesAreReleasedByTheTable) {
  long baseline = LiveBlocks();
  {
    CTrovik t;
    for (int i = 0; i < 10; ++i) t.SetValue(("key" + std::to_string(i)).c_str(), i);
    long withEntries = LiveBlocks();
    for (int i = 0; i < 100; ++i) ASSERT_NE(t.GetKeyStr(), nullptr);
    // The count was taken before the first list, so one list may be live, and with its ten strings
    // it must be a single block.
    EXPECT_LE(LiveBlocks(), withEntries + 1) << "each list is released at the next call";
  }
  EXPECT_EQ(LiveBlocks(), baseline) << "and the last one at destruction";
}

TEST(Soundness, EmptyTableAllocatesNothing) {
  long baseline = LiveBlocks();
  ResetAllocationCount();
  { CTrovik t; }
  // Both are checked, as the allocation count also catches a block that was taken and released
  // again.
  EXPECT_EQ(AllocationCount(), 0);
  EXPECT_EQ(LiveBlocks(), baseline);
}

}  // namespace
}  // namespace trovik::test
