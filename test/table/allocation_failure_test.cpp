// Every allocation of every changing call fails in turn, from every kind of
// table state, once alone and once with every allocation after it: the table
// ends as it was or as the call leaves it when nothing fails, never in
// between; key lists handed out earlier stay intact; a later call works; and
// nothing leaks. Each call from each state is a test of its own. Below them,
// what a table holds when nothing fails: key lists are released by the table,
// and an empty table allocates nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Trovik.h"
#include "test/common/allocations.h"
#include "test/common/cases.h"
#include "test/table/observe.h"
#include "test/table/scripted_answers.h"

namespace trovik::test {
namespace {

struct State {
  const char *name;
  Steps fill;
};

// 300 entries over the four stores, with an empty and a long string key and
// empty string values among them.
void Hundreds(CTrovik &t) {
  const std::string longKey(1000, 'k');
  for (int i = 0; i < 75; ++i) {
    std::string n = std::to_string(i);
    t.SetValue(i * 3, i);
    t.SetValue(1000 + i, i % 10 == 0 ? "" : ("value " + n).c_str());
    t.SetValue(i == 0 ? "" : ("key " + n).c_str(), i);
    t.SetValue(i == 74 ? longKey.c_str() : ("text " + n).c_str(), i % 7 == 0 ? "" : n.c_str());
  }
}

const State kStates[] = {
    {"empty", [](CTrovik &) {}},
    {"one entry per store", OneEntryPerStore},
    {"hundreds of entries", Hundreds},
};

// One changing call. Its result as text ("" for SetValue) must be
// `whenFailed` when the table is left as it was.
using Act = std::function<std::string(CTrovik &)>;

struct Call {
  std::string name;
  std::vector<bool> answers;
  Act act;
  std::string whenFailed;
};

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Shown(int key) { return std::to_string(key); }
std::string Shown(const char *key) { return Quoted(key); }

// Formatting a result is the test's own bookkeeping, never failed.
template <class Key>
std::string ListText(const Key *list, int count) {
  UncountedScope bookkeeping;
  if (list == nullptr) return "null";
  std::string out;
  for (int i = 0; i < count; ++i) out += Shown(list[i]) + " ";
  return out;
}

// The first, a middle and the last key of each store, as the lists show
// them: a change at each carries the entries around it, fingerprints of
// string keys included, from the old arrays to the new.
struct Representatives {
  std::vector<int> intInt, intStr;
  std::vector<std::string> strInt, strStr;
};

template <class Key>
void AddFirstMiddleAndLast(std::vector<Key> &to, const std::vector<Key> &all) {
  if (all.empty()) return;
  to.push_back(all.front());
  if (all.size() > 2) to.push_back(all[all.size() / 2]);
  if (all.size() > 1) to.push_back(all.back());
}

Representatives Pick(CTrovik &t) {
  std::vector<int> ii, is;
  std::vector<std::string> si, ss;
  int *ints = t.GetKeyInt();
  for (int i = 0; i < t.GetInt(); ++i) {
    (t.GetType(ints[i]) == TYPE_INT ? ii : is).push_back(ints[i]);
  }
  char **strs = t.GetKeyStr();
  for (int i = 0; i < t.GetStr(); ++i) {
    (t.GetType(strs[i]) == TYPE_INT ? si : ss).push_back(strs[i]);
  }
  Representatives r;
  AddFirstMiddleAndLast(r.intInt, ii);
  AddFirstMiddleAndLast(r.intStr, is);
  AddFirstMiddleAndLast(r.strInt, si);
  AddFirstMiddleAndLast(r.strStr, ss);
  return r;
}

std::string Name(int key) { return std::to_string(key); }
std::string Name(const std::string &key) {
  if (key.empty()) return "the empty key";
  if (key.size() > 20) return "a " + std::to_string(key.size()) + "-byte key";
  return Quoted(key.c_str());
}
const char *Arg(const std::string &key) { return key.c_str(); }
int Arg(int key) { return key; }

// For a present key: the same value kind (replace) and the other (move), each
// answered yes and no, and its removal.
template <class Key>
void CallsForKey(std::vector<Call> &calls, const Key &key, bool intValued) {
  auto setInt = [key](CTrovik &t) {
    t.SetValue(Arg(key), 77);
    return std::string();
  };
  auto setStr = [key](CTrovik &t) {
    t.SetValue(Arg(key), "new value");
    return std::string();
  };
  std::string k = Name(key);
  for (bool yes : {true, false}) {
    std::string what = k + (yes ? ", yes" : ", no");
    calls.push_back({"replace " + what, {yes}, intValued ? Act(setInt) : Act(setStr), ""});
    calls.push_back({"move " + what, {yes}, intValued ? Act(setStr) : Act(setInt), ""});
  }
  calls.push_back(
      {"del " + k, {}, [key](CTrovik &t) { return Bool(t.DelKey(Arg(key))); }, "false"});
}

std::vector<Call> CallsFor(CTrovik &filled) {
  std::vector<Call> calls = {
      {"new int key, int value",
       {},
       [](CTrovik &t) {
         t.SetValue(-5, 5);
         return std::string();
       },
       ""},
      {"new int key, string value",
       {},
       [](CTrovik &t) {
         t.SetValue(-5, "v");
         return std::string();
       },
       ""},
      {"new string key, int value",
       {},
       [](CTrovik &t) {
         t.SetValue("new", 5);
         return std::string();
       },
       ""},
      {"new string key, string value",
       {},
       [](CTrovik &t) {
         t.SetValue("new", "v");
         return std::string();
       },
       ""},
      {"del absent int key", {}, [](CTrovik &t) { return Bool(t.DelKey(-5)); }, "false"},
      {"del absent string key", {}, [](CTrovik &t) { return Bool(t.DelKey("new")); }, "false"},
      {"GetKeyInt", {}, [](CTrovik &t) { return ListText(t.GetKeyInt(), t.GetInt()); }, "null"},
      {"GetKeyStr", {}, [](CTrovik &t) { return ListText(t.GetKeyStr(), t.GetStr()); }, "null"},
  };
  Representatives r = Pick(filled);
  for (int key : r.intInt) CallsForKey(calls, key, true);
  for (int key : r.intStr) CallsForKey(calls, key, false);
  for (const std::string &key : r.strInt) CallsForKey(calls, key, true);
  for (const std::string &key : r.strStr) CallsForKey(calls, key, false);
  return calls;
}

// The lists handed out before a call, with what they showed.
struct HeldLists {
  explicit HeldLists(CTrovik &t)
      : ints(t.GetKeyInt()),
        strs(t.GetKeyStr()),
        intCount(t.GetInt()),
        strCount(t.GetStr()),
        intText(ListText(ints, intCount)),
        strText(ListText(strs, strCount)) {}
  // A list stays valid until its own member is called again and succeeds.
  void ExpectIntact(const Call &call, const std::string &result) const {
    if (call.name != "GetKeyInt" || result == "null") {
      EXPECT_EQ(ListText(ints, intCount), intText);
    }
    if (call.name != "GetKeyStr" || result == "null") {
      EXPECT_EQ(ListText(strs, strCount), strText);
    }
  }
  int *ints;
  char **strs;
  int intCount, strCount;
  std::string intText, strText;
};

struct Outcome {
  std::string state;
  std::string result;
};

int Reports() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void QueueAnswers(const Call &call) {
  ResetAnswers();
  for (bool yes : call.answers) QueueAnswer(yes);
}

// Describe marks with <...> what a sound table never shows: a listed key that
// its own lookup misses, a key out of its group, a count that disagrees. No
// key or value of these cases holds a '<'.
void ExpectWellFormed(const std::string &state) {
  EXPECT_EQ(state.find('<'), std::string::npos) << state;
}

// Runs the call on a freshly filled table with no failure; counts its sites.
// Lists are handed out first, as in FailOnce, so that both runs take the same
// path up to the allocation that fails.
Outcome Reference(const State &state, const Call &call, std::string &before, long &allocations) {
  CTrovik t;
  state.fill(t);
  before = Describe(t);
  HeldLists held(t);
  QueueAnswers(call);
  ResetAllocationCount();
  std::string result = call.act(t);
  allocations = AllocationCount();
  Outcome after{Describe(t), result};
  ExpectWellFormed(after.state);
  return after;
}

// Fails allocation `nth` (and, with `andAfter`, all later ones) of the call.
// Returns whether any allocation failed.
bool FailOnce(const State &state, const Call &call, long nth, bool andAfter,
              const std::string &before, const Outcome &after) {
  ResetAnswers();  // the last call's records go before the count starts
  long baseline = LiveBlocks();
  int reports = Reports();
  long failed;
  {
    CTrovik t;
    state.fill(t);
    HeldLists held(t);
    QueueAnswers(call);
    FailAllocation(nth, andAfter);
    std::string result = call.act(t);
    failed = FailedAllocations();
    FailNone();
    held.ExpectIntact(call, result);  // before Describe takes new lists
    std::string now = Describe(t);
    ExpectWellFormed(now);
    if (failed == 0) {
      EXPECT_EQ(now, after.state);
      EXPECT_EQ(result, after.result);
    } else if (now == before) {
      EXPECT_EQ(result, call.whenFailed) << "allocation " << nth << " failed";
      QueueAnswers(call);
      EXPECT_EQ(call.act(t), after.result) << "the same call again, nothing failing";
      EXPECT_EQ(Describe(t), after.state);
    } else {
      EXPECT_EQ(now, after.state) << "allocation " << nth << " failed and left neither state";
      EXPECT_EQ(result, after.result);
    }
    t.SetValue("works", "afterwards");
    EXPECT_EQ(t.GetType("works"), TYPE_STR) << "a call after the failure";
    ResetAnswers();
  }
  if (Reports() == reports) {  // a report holds blocks of its own
    EXPECT_EQ(LiveBlocks(), baseline) << "leak after allocation " << nth << " failed";
  }
  return failed != 0;
}

// One changing call from one table state.
struct FailureCase {
  std::string name;
  const State *state;
  Call call;
};

void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

std::vector<FailureCase> FailureCases() {
  std::vector<FailureCase> cases;
  for (const State &state : kStates) {
    std::vector<Call> calls;
    {
      CTrovik t;
      state.fill(t);
      calls = CallsFor(t);
    }
    for (Call &call : calls) {
      cases.push_back({std::string(state.name) + ", " + call.name, &state, std::move(call)});
    }
  }
  return cases;
}

// The campaign's figures over the cases run, printed at the end.
struct Figures {
  std::set<const State *> states;
  long calls = 0;
  long sites = 0;
  long failures = 0;
};

Figures figures;

class PrintFigures : public ::testing::Environment {
 public:
  void TearDown() override {
    if (figures.calls == 0) return;
    std::printf(
        "allocation failure campaign: %zu states, %ld calls, %ld allocation sites, %ld failures "
        "tried\n",
        figures.states.size(), figures.calls, figures.sites, figures.failures);
  }
};

const ::testing::Environment *const kPrintFigures =
    ::testing::AddGlobalTestEnvironment(new PrintFigures);

class AllocationFailure : public ::testing::TestWithParam<FailureCase> {};

// Both runs take the same path up to the failing allocation, so each of the
// call's allocations is failed exactly once in each mode.
TEST_P(AllocationFailure, EachInTurn) {
  const State &state = *GetParam().state;
  const Call &call = GetParam().call;
  std::string before;
  long allocations = 0;
  Outcome after = Reference(state, call, before, allocations);
  for (bool andAfter : {false, true}) {
    SCOPED_TRACE(andAfter ? "every allocation from the nth on fails" : "only the nth fails");
    long tried = 0;
    for (long nth = 1; FailOnce(state, call, nth, andAfter, before, after); ++nth) ++tried;
    EXPECT_EQ(tried, allocations) << "allocations failed in turn";
    figures.failures += tried;
  }
  figures.states.insert(&state);
  figures.sites += allocations;
  ++figures.calls;
}

INSTANTIATE_TEST_SUITE_P(Reliability, AllocationFailure, ::testing::ValuesIn(FailureCases()),
                         CaseName<FailureCase>);

TEST(Allocations, KeyListCopiesAreReleasedByTheTable) {
  long baseline = LiveBlocks();
  {
    CTrovik t;
    for (int i = 0; i < 10; ++i) t.SetValue(("key" + std::to_string(i)).c_str(), i);
    long withEntries = LiveBlocks();
    for (int i = 0; i < 100; ++i) EXPECT_NE(t.GetKeyStr(), nullptr);
    EXPECT_LE(LiveBlocks(), withEntries + 1) << "each list is released at the next call";
  }
  EXPECT_EQ(LiveBlocks(), baseline) << "and the last one at destruction";
}

TEST(Allocations, EmptyTableAllocatesNothing) {
  long baseline = LiveBlocks();
  ResetAllocationCount();
  { CTrovik t; }
  EXPECT_EQ(AllocationCount(), 0);
  EXPECT_EQ(LiveBlocks(), baseline);
}

}  // namespace
}  // namespace trovik::test
