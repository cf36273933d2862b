// Behaviour through the public interface, with scripted answers: every case
// compares the whole observable state and the questions asked.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Trovik.h"
#include "test/common/cases.h"
#include "test/table/observe.h"
#include "test/table/scripted_answers.h"

namespace trovik::test {
namespace {

// Brackets each test with an empty script and a check that questions and answers matched one to
// one. A question with no answer queued is refused and counted, and an answer left over shows that
// a call did not ask. A test must therefore queue exactly one answer for each replacement or move
// it makes, and none for new keys, lookups or removals.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAnswers(); }
  void TearDown() override {
    EXPECT_EQ(UnscriptedQuestions(), 0) << "a question came that the test did not expect";
    EXPECT_EQ(PendingAnswers(), 0u) << "a question the test expected did not come";
  }

  CTrovik table;
};

// Each row holds a name, steps that prepare the table, the step under test, the answers and the
// expected state. In the state text, integer keys come before string keys, and within each bracket
// the integer-valued entries stand left of the bar and the string-valued ones right of it. The
// preparing steps add only new keys, so the listed answers belong to the step under test.
const Case kSetCases[] = {
    {"new int key asks nothing",
     [](CTrovik &) {},
     [](CTrovik &t) { t.SetValue(3, 9); },
     {},
     R"(ints [3=9 |] strs [|])"},
    {"new string key asks nothing",
     [](CTrovik &) {},
     [](CTrovik &t) { t.SetValue("k", "v"); },
     {},
     R"(ints [|] strs [| "k"="v"])"},
    {"replace int, yes",
     [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, 2); },
     {true},
     R"(ints [7=2 |] strs [|])"},
    {"replace int, no",
     [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, 2); },
     {false},
     R"(ints [7=1 |] strs [|])"},
    {"replace string value, yes",
     [](CTrovik &t) { t.SetValue("k", "old"); },
     [](CTrovik &t) { t.SetValue("k", "new"); },
     {true},
     R"(ints [|] strs [| "k"="new"])"},
    {"equal string value still asks",
     [](CTrovik &t) { t.SetValue(1, "same"); },
     [](CTrovik &t) { t.SetValue(1, "same"); },
     {true},
     R"(ints [| 1="same"] strs [|])"},
    {"move int to string value, yes",
     [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, "s"); },
     {true},
     R"(ints [| 7="s"] strs [|])"},
    {"move int to string value, no",
     [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, "s"); },
     {false},
     R"(ints [7=1 |] strs [|])"},
    {"move goes to the end of the new store, others keep order",
     [](CTrovik &t) {
       // Key 6 sits between 5 and 7 among the string values. After the move it follows 2 among the
       // integer values, and the gap it leaves closes with 5 still before 7.
       t.SetValue(1, 10);
       t.SetValue(2, 20);
       t.SetValue(5, "e");
       t.SetValue(6, "f");
       t.SetValue(7, "g");
     },
     [](CTrovik &t) { t.SetValue(6, 99); },
     {true},
     R"(ints [1=10 2=20 6=99 | 5="e" 7="g"] strs [|])"},
    {"string key moves to integer value",
     [](CTrovik &t) {
       // The moved key is the first of its store, so "y" has to stay findable once "x" has gone
       // from in front of it.
       t.SetValue("x", "vx");
       t.SetValue("y", "vy");
     },
     [](CTrovik &t) { t.SetValue("x", 1); },
     {true},
     R"(ints [|] strs ["x"=1 | "y"="vy"])"},
    {"string key moves back to string value",
     [](CTrovik &t) {
       // "a" was added before "c" but is listed after it, because order counts from arrival in the
       // current store, not from the first time the key was set.
       t.SetValue("a", 1);
       t.SetValue("b", 2);
       t.SetValue("c", "vc");
     },
     [](CTrovik &t) { t.SetValue("a", "va"); },
     {true},
     R"(ints [|] strs ["b"=2 | "c"="vc" "a"="va"])"},
    // A value written over in place would overrun the old copy.
    {"replace string value with a longer one, yes",
     [](CTrovik &t) { t.SetValue("k", "v"); },
     [](CTrovik &t) { t.SetValue("k", "a value longer than the one before"); },
     {true},
     R"(ints [|] strs [| "k"="a value longer than the one before"])"},
};

class SetValue : public CaseTest {};
TEST_P(SetValue, Behaves) { RunCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, SetValue, ::testing::ValuesIn(kSetCases), CaseName<Case>);

TEST_F(TableTest, NewTableIsEmpty) {
  EXPECT_EQ(table.GetMax(), 0);
  EXPECT_EQ(table.GetInt(), 0);
  EXPECT_EQ(table.GetStr(), 0);
  EXPECT_EQ(table.GetValue(0), nullptr);
  EXPECT_EQ(table.GetValue(""), nullptr);
  EXPECT_EQ(table.GetType(0), TYPE_NONE);
  EXPECT_EQ(table.GetType(""), TYPE_NONE);
  // The lists are non-null even with no keys, so the counts, not the pointers, tell a host whether
  // there is anything to read.
  EXPECT_NE(table.GetKeyInt(), nullptr);
  EXPECT_NE(table.GetKeyStr(), nullptr);
}

// The kind of the key decides the count, whatever the value is: key 1 with an integer and keys 2
// and 3 with strings make GetInt 3, "x" and "y" make GetStr 2, and GetMax is their sum, 5.
TEST_F(TableTest, CountsPerKeyKind) {
  table.SetValue(1, 1);
  table.SetValue(2, "b");
  table.SetValue(3, "c");
  table.SetValue("x", 1);
  table.SetValue("y", "y");
  EXPECT_EQ(table.GetInt(), 3);
  EXPECT_EQ(table.GetStr(), 2);
  EXPECT_EQ(table.GetMax(), 5);
}

// Overwrites the caller's buffers after SetValue. Had the table kept the pointers, "key" would no
// longer be found and "KEY" would be.
TEST_F(TableTest, ValuesAreTheTablesOwnStorage) {
  char key[] = "key";
  char value[] = "value";
  table.SetValue(key, value);
  table.SetValue(1, 5);
  std::strcpy(key, "KEY");
  std::strcpy(value, "VALUE");
  EXPECT_STREQ(static_cast<char *>(table.GetValue("key")), "value");
  EXPECT_EQ(table.GetValue("KEY"), nullptr);

  // Writing through a result changes the stored value.
  *static_cast<int *>(table.GetValue(1)) = 6;
  // Replaces one character within the stored string, so its length stays the same and the write
  // stays inside the storage.
  static_cast<char *>(table.GetValue("key"))[0] = 'V';
  EXPECT_EQ(Describe(table), R"(ints [1=6 |] strs [| "key"="Value"])");
}

// Every position of every store is found, also after removals around it.
TEST_F(TableTest, LookupFindsEveryPosition) {
  // Each pass adds one entry to each of the four combinations of key and value kind, so every
  // store ends up with five.
  for (int i = 0; i < 5; ++i) {
    table.SetValue(i, i * 10);
    table.SetValue(100 + i, ("s" + std::to_string(i)).c_str());
    table.SetValue(("k" + std::to_string(i)).c_str(), i);
    table.SetValue(("t" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str());
  }
  // The removals hit different positions: "k0" is first in its store, 2 is in the middle, and 104
  // and "t4" are last. Four entries remain in each store, in their old order.
  for (const char *k : {"k0", "t4"}) EXPECT_TRUE(table.DelKey(k));
  for (int k : {2, 104}) EXPECT_TRUE(table.DelKey(k));
  EXPECT_EQ(Describe(table),
            R"(ints [0=0 1=10 3=30 4=40 | 100="s0" 101="s1" 102="s2" 103="s3"] )"
            R"(strs ["k1"=1 "k2"=2 "k3"=3 "k4"=4 | "t0"="v0" "t1"="v1" "t2"="v2" "t3"="v3"])");
  // A removed key has to come back as absent, not as the neighbour that now stands in its place.
  EXPECT_EQ(table.GetType(2), TYPE_NONE);
  EXPECT_EQ(table.GetValue(104), nullptr);
  EXPECT_EQ(table.GetType("k0"), TYPE_NONE);
  EXPECT_EQ(table.GetValue("t4"), nullptr);
  EXPECT_EQ(table.GetValue("T0"), nullptr) << "lookups are case-sensitive";
  EXPECT_EQ(table.GetType("K1"), TYPE_NONE);
}

// 65 is the character code of "A", and "65" is its decimal spelling. Neither string may reach the
// integer key, by lookup or by removal.
TEST_F(TableTest, IntegerAndStringLookupsStayApart) {
  table.SetValue(65, 1);
  EXPECT_EQ(table.GetValue("A"), nullptr);
  EXPECT_EQ(table.GetType("A"), TYPE_NONE);
  table.SetValue("A", "a");
  EXPECT_EQ(*static_cast<int *>(table.GetValue(65)), 1);
  EXPECT_STREQ(static_cast<char *>(table.GetValue("A")), "a");
  EXPECT_FALSE(table.DelKey("65"));
  EXPECT_TRUE(table.DelKey(65));
  EXPECT_EQ(Describe(table), R"(ints [|] strs [| "A"="a"])");
}

// The state that ThreeOfEach builds, so the two have to change together.
const char kThreeOfEach[] = R"(ints [| 1="a" 2="b" 3="c"] strs [| "x"="X" "y"="Y" "z"="Z"])";

// Each string value is its key in upper case. Removing "X" in the absent-key case therefore fails
// only if keys are compared with case and values are not searched.
void ThreeOfEach(CTrovik &t) {
  t.SetValue(1, "a");
  t.SetValue(2, "b");
  t.SetValue(3, "c");
  t.SetValue("x", "X");
  t.SetValue("y", "Y");
  t.SetValue("z", "Z");
}

// Removes one integer and one string key, both present.
Steps RemovesBoth(int key, const char *stringKey) {
  // The lambda keeps the pointer, not a copy of the text, and runs later. Pass a string literal or
  // something else that outlives the case.
  return [key, stringKey](CTrovik &t) {
    EXPECT_TRUE(t.DelKey(key));
    EXPECT_TRUE(t.DelKey(stringKey));
  };
}

// Removal never asks, so no row lists an answer. Three entries per store give a first, a middle
// and a last position to remove from.
const Case kDelCases[] = {
    {"absent key",
     ThreeOfEach,
     [](CTrovik &t) {
       EXPECT_FALSE(t.DelKey(4));
       EXPECT_FALSE(t.DelKey("w"));
       EXPECT_FALSE(t.DelKey("X"));
     },
     {},
     kThreeOfEach},
    {"first of each",
     ThreeOfEach,
     RemovesBoth(1, "x"),
     {},
     R"(ints [| 2="b" 3="c"] strs [| "y"="Y" "z"="Z"])"},
    {"middle of each",
     ThreeOfEach,
     RemovesBoth(2, "y"),
     {},
     R"(ints [| 1="a" 3="c"] strs [| "x"="X" "z"="Z"])"},
    {"last of each",
     ThreeOfEach,
     RemovesBoth(3, "z"),
     {},
     R"(ints [| 1="a" 2="b"] strs [| "x"="X" "y"="Y"])"},
    {"twice",
     ThreeOfEach,
     [](CTrovik &t) {
       // After the first call 3 stands where 2 was, and the second call must not take it instead.
       EXPECT_TRUE(t.DelKey(2));
       EXPECT_FALSE(t.DelKey(2));
     },
     {},
     R"(ints [| 1="a" 3="c"] strs [| "x"="X" "y"="Y" "z"="Z"])"},
    {"integer-valued stores",
     [](CTrovik &t) {
       t.SetValue(1, 1);
       t.SetValue(2, 2);
       t.SetValue("p", 1);
       t.SetValue("q", 2);
     },
     RemovesBoth(1, "q"),
     {},
     R"(ints [2=2 |] strs ["p"=1 |])"},
};

// DelKey's results are checked inside each case.
class DelKey : public CaseTest {};
TEST_P(DelKey, Behaves) { RunCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, DelKey, ::testing::ValuesIn(kDelCases), CaseName<Case>);

// Once removed, a key carries nothing over: 5 held a string before and now takes an integer as a
// new key, without the question a move would ask.
TEST_F(TableTest, RemovingTheLastEntryEmptiesTheTableForGood) {
  table.SetValue(5, "five");
  EXPECT_TRUE(table.DelKey(5));
  EXPECT_EQ(table.GetMax(), 0);
  EXPECT_EQ(table.GetInt(), 0);
  EXPECT_EQ(table.GetStr(), 0);
  table.SetValue(5, 6);  // new again: no question
  table.SetValue(5 + 1, "six");
  EXPECT_EQ(Describe(table), R"(ints [5=6 | 6="six"] strs [|])");
  EXPECT_TRUE(QuestionsAsked().empty());
}

// Value kind comes before age in the list: 4, 9 and 2 are added in that order, but 9 holds a
// string, so the list reads 4, 2, 9.
TEST_F(TableTest, KeyListsGroupByValueKindInOrderOfAddition) {
  table.SetValue(4, 1);
  table.SetValue(9, "n");
  table.SetValue(2, 1);
  int *ints = table.GetKeyInt();
  EXPECT_EQ(std::vector<int>(ints, ints + table.GetInt()), (std::vector<int>{4, 2, 9}));

  table.SetValue("b", "x");
  table.SetValue("a", 1);
  // The answer has to be queued first, because the question is asked and answered inside the
  // SetValue call.
  QueueAnswer(true);
  table.SetValue("b", 2);  // moves to the end of the integer-valued group
  char **strs = table.GetKeyStr();
  ASSERT_EQ(table.GetStr(), 2);
  EXPECT_STREQ(strs[0], "a");
  EXPECT_STREQ(strs[1], "b");
}

// Both lists are copies: removing the keys leaves them readable, and writing to them does not
// reach the table. The old pointers are not read again once a new list is taken, since that
// releases the previous one.
TEST_F(TableTest, KeyListIsASnapshotUntilTheNextCall) {
  table.SetValue(1, 1);
  table.SetValue("s", 1);
  int *ints = table.GetKeyInt();
  char **strs = table.GetKeyStr();
  EXPECT_TRUE(table.DelKey(1));
  EXPECT_TRUE(table.DelKey("s"));
  EXPECT_EQ(ints[0], 1);  // still shows the removed keys
  EXPECT_STREQ(strs[0], "s");
  strs[0][0] = 'S';  // the host may change the copies
  // "s" was removed above, so this adds a new key and needs no queued answer.
  table.SetValue("s", 2);
  EXPECT_EQ(Describe(table), R"(ints [|] strs ["s"=2 |])");
  EXPECT_EQ(table.GetInt(), 0);
  EXPECT_NE(table.GetKeyInt(), nullptr);
}

// Both lists are taken before either is read, so a list buffer shared between tables would show up
// as a wrong first key. The removals on the other table then have to leave this one's entries
// alone, and key 1 is absent there.
TEST_F(TableTest, TwoTablesShareNothing) {
  CTrovik other;
  table.SetValue(1, 1);
  table.SetValue("k", "v");
  other.SetValue(2, "two");
  // Each table's key list is its own: taking the other's leaves it as it was.
  int *mine = table.GetKeyInt();
  int *theirs = other.GetKeyInt();
  EXPECT_EQ(mine[0], 1);
  EXPECT_EQ(theirs[0], 2);
  EXPECT_FALSE(other.DelKey(1));
  EXPECT_TRUE(other.DelKey(2));
  EXPECT_EQ(Describe(table), R"(ints [1=1 |] strs [| "k"="v"])");
  EXPECT_EQ(Describe(other), R"(ints [|] strs [|])");
}

}  // namespace
}  // namespace trovik::test
