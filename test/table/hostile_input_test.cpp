// Hostile and boundary input in one table of cases: null and empty strings,
// every byte value, a 1 MiB key and value, extreme integers, arguments that
// point into the table's own storage on every path of SetValue, and re-entry
// while the question is open. Each case is a test of its own, compared on the
// whole state afterwards and on the questions asked.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Trovik.h"
#include "test/common/cases.h"
#include "test/table/observe.h"
#include "test/table/scripted_answers.h"

namespace trovik::test {
namespace {

const char *Text(CTrovik &t, int key) { return static_cast<const char *>(t.GetValue(key)); }
const char *Text(CTrovik &t, const char *key) { return static_cast<const char *>(t.GetValue(key)); }

void OneInt(CTrovik &t) { t.SetValue(1, 1); }

// SetValue(1, 2), with `meanwhile` run inside its question.
Steps AskedWhile(const Steps &meanwhile) {
  return [meanwhile](CTrovik &t) {
    WhileAsking([&t, meanwhile] { meanwhile(t); });
    t.SetValue(1, 2);
  };
}

std::string AllBytes() {
  std::string s;
  for (int b = 1; b <= 0xFF; ++b) s += static_cast<char>(b);
  return s;
}

// Each byte 0x01..0xFF alone as a key valued by the byte, then the string of
// all of them as key and value.
void EveryByte(CTrovik &t) {
  for (int b = 1; b <= 0xFF; ++b) t.SetValue(std::string(1, static_cast<char>(b)).c_str(), b);
  t.SetValue(AllBytes().c_str(), AllBytes().c_str());
}

std::string EveryByteState() {
  std::string out = "ints [|] strs [";
  for (int b = 1; b <= 0xFF; ++b) {
    out += (b == 1 ? "" : " ") + Quoted(std::string(1, static_cast<char>(b)).c_str()) + "=" +
           std::to_string(b);
  }
  std::string all = Quoted(AllBytes().c_str());
  return out + " | " + all + "=" + all + "]";
}

const std::string &Mebibyte(char c) {
  static const std::string k(1 << 20, 'k');
  static const std::string v(1 << 20, 'v');
  return c == 'k' ? k : v;
}

std::vector<Case> Cases() {
  return {
      // Null strings do nothing and ask nothing, wherever they are passed.
      {"null strings do nothing",
       OneEntryPerStore,
       [](CTrovik &t) {
         const char *none = nullptr;
         t.SetValue(none, 1);
         t.SetValue(none, "v");
         t.SetValue("k", none);
         t.SetValue(1, none);
         t.SetValue(none, none);
         EXPECT_EQ(t.GetValue(none), nullptr);
         EXPECT_EQ(t.GetType(none), TYPE_NONE);
         EXPECT_FALSE(t.DelKey(none));
       },
       {},
       kOneEntryPerStore},
      // Null strings where a key is present still do nothing and ask nothing.
      {"null value for present keys",
       OneEntryPerStore,
       [](CTrovik &t) {
         const char *none = nullptr;
         t.SetValue(1, none);
         t.SetValue(2, none);
         t.SetValue("three", none);
         t.SetValue("four", none);
       },
       {},
       kOneEntryPerStore},

      // Empty strings are keys and values like any other, on every path.
      {"empty key replaced, moved and removed",
       [](CTrovik &t) {
         t.SetValue("", "");
         t.SetValue("x", 1);
       },
       [](CTrovik &t) {
         t.SetValue("", "");  // replace, yes
         t.SetValue("", 0);   // move, yes
         EXPECT_TRUE(t.DelKey(""));
         EXPECT_FALSE(t.DelKey(""));
         t.SetValue(5, "");
       },
       {true, true},
       R"(ints [| 5=""] strs ["x"=1 |])"},

      {"every byte 0x01 to 0xFF, compared as unsigned bytes",
       EveryByte,
       [](CTrovik &t) {
         EXPECT_EQ(t.GetStr(), 256);
         for (int b = 1; b <= 0xFF; ++b) {
           std::string key(1, static_cast<char>(b));
           EXPECT_EQ(*static_cast<int *>(t.GetValue(key.c_str())), b) << b;
         }
         EXPECT_EQ(t.GetValue((AllBytes() + "\x01").c_str()), nullptr);  // a longer key
         EXPECT_EQ(t.GetType(AllBytes().substr(1).c_str()), TYPE_NONE);  // a shorter one
       },
       {},
       EveryByteState()},

      {"1 MiB key and value through every path",
       [](CTrovik &t) { t.SetValue(Mebibyte('k').c_str(), Mebibyte('v').c_str()); },
       [](CTrovik &t) {
         t.SetValue(Mebibyte('k').c_str(), Mebibyte('k').c_str());  // replace, yes
         t.SetValue(Mebibyte('k').c_str(), 1);                      // move, yes
         t.SetValue(Mebibyte('k').c_str(), Mebibyte('v').c_str());  // move back, no
         t.SetValue(1, Mebibyte('v').c_str());
         char **keys = t.GetKeyStr();
         EXPECT_EQ(std::string(keys[0]), Mebibyte('k'));
         EXPECT_EQ(std::string(Text(t, 1)), Mebibyte('v'));
         t.SetValue(2, Text(t, 1));  // a 1 MiB argument from the table itself
         EXPECT_TRUE(t.DelKey(1));
       },
       {true, true, false},
       "ints [| 2=" + Quoted(Mebibyte('v').c_str()) + "] strs [" + Quoted(Mebibyte('k').c_str()) +
           "=1 |]"},

      {"INT_MIN and INT_MAX replaced, moved and removed",
       [](CTrovik &t) {
         t.SetValue(INT_MIN, INT_MIN);
         t.SetValue(INT_MAX, INT_MAX);
         t.SetValue(0, 0);
       },
       [](CTrovik &t) {
         t.SetValue(INT_MIN, INT_MAX);  // replace, yes
         t.SetValue(INT_MAX, "max");    // move, yes
         EXPECT_TRUE(t.DelKey(INT_MIN));
         EXPECT_FALSE(t.DelKey(INT_MIN + 1));
         EXPECT_FALSE(t.DelKey(INT_MAX - 1));
         t.SetValue("x", INT_MIN);
       },
       {true, true},
       R"(ints [0=0 | 2147483647="max"] strs ["x"=-2147483648 |])"},

      {"65 and \"A\" apart on every path",
       [](CTrovik &t) {
         t.SetValue(65, 1);
         t.SetValue("A", 2);
       },
       [](CTrovik &t) {
         t.SetValue(65, "sixty-five");  // moves 65 only
         t.SetValue("A", "a");          // moves "A" only
         EXPECT_TRUE(t.DelKey(65));
         EXPECT_EQ(t.GetType("A"), TYPE_STR);
       },
       {true, true},
       R"(ints [|] strs [| "A"="a"])"},

      {"keys that differ in case are added and removed apart",
       [](CTrovik &t) {
         t.SetValue("key", 1);
         t.SetValue("KEY", 2);
       },
       [](CTrovik &t) {
         t.SetValue("Key", 3);  // a new key: no question
         EXPECT_FALSE(t.DelKey("kEY"));
         EXPECT_TRUE(t.DelKey("KEY"));
       },
       {},
       R"(ints [|] strs ["key"=1 "Key"=3 |])"},

      // Arguments pointing into the table: each path of SetValue, with the
      // pointer into what that very call releases wherever one can be.
      {"new int key, value is another key's value",
       OneEntryPerStore,
       [](CTrovik &t) { t.SetValue(3, Text(t, 2)); },
       {},
       R"(ints [1=10 | 2="two" 3="two"] strs ["three"=3 | "four"="4"])"},
      {"int key moves to a string value from the key list",
       OneEntryPerStore,
       [](CTrovik &t) { t.SetValue(1, t.GetKeyStr()[0]); },
       {true},
       R"(ints [| 2="two" 1="three"] strs ["three"=3 | "four"="4"])"},
      {"int key replaces its string value with another key's value",
       OneEntryPerStore,
       [](CTrovik &t) { t.SetValue(2, Text(t, "four")); },
       {true},
       R"(ints [1=10 | 2="4"] strs ["three"=3 | "four"="4"])"},
      {"new string key from a list of a removed key",
       OneEntryPerStore,
       [](CTrovik &t) {
         char **keys = t.GetKeyStr();
         EXPECT_TRUE(t.DelKey(keys[0]));
         t.SetValue(keys[0], 5);
       },
       {},
       R"(ints [1=10 | 2="two"] strs ["three"=5 | "four"="4"])"},
      {"new string key and value, both the same stored value",
       OneEntryPerStore,
       [](CTrovik &t) { t.SetValue(Text(t, 2), Text(t, 2)); },
       {},
       R"(ints [1=10 | 2="two"] strs ["three"=3 | "four"="4" "two"="two"])"},
      {"string key replaces its value with its own value",
       OneEntryPerStore,
       [](CTrovik &t) { t.SetValue("four", Text(t, "four")); },
       {true},
       kOneEntryPerStore},
      {"string key from the list replaces its int value",
       OneEntryPerStore,
       [](CTrovik &t) { t.SetValue(t.GetKeyStr()[0], 33); },
       {true},
       R"(ints [1=10 | 2="two"] strs ["three"=33 | "four"="4"])"},
      {"string key moves, its value the value it loses",
       [](CTrovik &t) { t.SetValue("k", "k"); },
       [](CTrovik &t) {
         t.SetValue(Text(t, "k"), 1);  // the key is the value being released
         t.SetValue("j", "j");
         EXPECT_TRUE(t.DelKey(Text(t, "j")));  // so is the removed key's own value
       },
       {true},
       R"(ints [|] strs ["k"=1 |])"},

      {"arguments from the table on replace, move and move back",
       [](CTrovik &t) {
         t.SetValue("k", "k");
         t.SetValue(1, "one");
       },
       [](CTrovik &t) {
         t.SetValue(1, Text(t, 1));    // its own value
         t.SetValue(Text(t, "k"), 5);  // the value of the key that moves
         char **keys = t.GetKeyStr();
         t.SetValue(keys[0], Text(t, 1));  // a list string as key
         t.SetValue(keys[0], keys[0]);
       },
       {true, true, true, true},
       R"(ints [| 1="one"] strs [| "k"="k"])"},

      // Re-entry while the question is open.
      {"reads inside the question see the table before the answer",
       OneEntryPerStore,
       [](CTrovik &t) {
         WhileAsking([&t] {
           EXPECT_EQ(*static_cast<int *>(t.GetValue(1)), 10);
           EXPECT_EQ(t.GetType(1), TYPE_INT);
           EXPECT_EQ(t.GetMax(), 4);
           EXPECT_EQ(t.GetKeyInt()[0], 1);
           EXPECT_STREQ(t.GetKeyStr()[0], "three");
         });
         t.SetValue(1, "one");
       },
       {true},
       R"(ints [| 2="two" 1="one"] strs ["three"=3 | "four"="4"])"},
      {"string keys added and removed inside the question",
       OneEntryPerStore,
       [](CTrovik &t) {
         WhileAsking([&t] {
           for (int i = 0; i < 5; ++i) t.SetValue(("n" + std::to_string(i)).c_str(), i);
           EXPECT_TRUE(t.DelKey("three"));
         });
         t.SetValue("four", 4);
       },
       {true},
       R"(ints [1=10 | 2="two"] strs ["n0"=0 "n1"=1 "n2"=2 "n3"=3 "n4"=4 "four"=4 |])"},
      {"a nested SetValue that asks, of another key",
       OneEntryPerStore,
       [](CTrovik &t) {
         WhileAsking([&t] { t.SetValue("three", "3"); });
         t.SetValue(2, 2);
       },
       {true, true},
       R"(ints [1=10 2=2 |] strs [| "four"="4" "three"="3"])"},
      {"a nested SetValue of the same key: the outer one, answered last, wins",
       OneEntryPerStore,
       [](CTrovik &t) {
         WhileAsking([&t] { t.SetValue("four", "nested"); });
         t.SetValue("four", "outer");
       },
       {true, true},
       R"(ints [1=10 | 2="two"] strs ["three"=3 | "four"="outer"])"},
      {"key removed inside a refused question stays removed",
       OneEntryPerStore,
       [](CTrovik &t) {
         WhileAsking([&t] { EXPECT_TRUE(t.DelKey(2)); });
         t.SetValue(2, 2);
       },
       {false},
       R"(ints [1=10 |] strs ["three"=3 | "four"="4"])"},
      {"the arguments' storage is released inside the question",
       OneEntryPerStore,
       [](CTrovik &t) {
         char **keys = t.GetKeyStr();
         WhileAsking([&t] {
           t.GetKeyStr();              // releases the list the key came from
           t.SetValue(2, "released");  // releases the value passed
         });
         t.SetValue(keys[0], Text(t, 2));
       },
       {true, true},
       R"(ints [1=10 | 2="released"] strs [| "four"="4" "three"="two"])"},
      {"questions nested two deep",
       OneEntryPerStore,
       [](CTrovik &t) {
         WhileAsking([&t] {
           WhileAsking([&t] { t.SetValue(1, 11); });
           t.SetValue("three", 30);
         });
         t.SetValue("four", "40");
       },
       {true, false, true},
       R"(ints [1=11 | 2="two"] strs ["three"=3 | "four"="40"])"},

      // The table changed inside the question of SetValue(1, 2) on [1=1]: the
      // answer applies to the table as it is then.
      {"key removed inside the question: added anew",
       OneInt,
       AskedWhile([](CTrovik &t) { EXPECT_TRUE(t.DelKey(1)); }),
       {true},
       R"(ints [1=2 |] strs [|])"},
      {"another key in its place inside the question: added anew",
       OneInt,
       AskedWhile([](CTrovik &t) {
         EXPECT_TRUE(t.DelKey(1));
         t.SetValue(3, 3);
       }),
       {true},
       R"(ints [3=3 1=2 |] strs [|])"},
      {"key moved inside the question: moved back",
       OneInt,
       AskedWhile([](CTrovik &t) { t.SetValue(1, "x"); }),
       {true, true},
       R"(ints [1=2 |] strs [|])"},
      {"nested question refused, outer one consented",
       OneInt,
       AskedWhile([](CTrovik &t) { t.SetValue(1, "x"); }),
       {false, true},
       R"(ints [1=2 |] strs [|])"},
      {"stores regrown inside the question",
       OneInt,
       AskedWhile([](CTrovik &t) {
         for (int k = 10; k < 20; ++k) t.SetValue(k, k);
         t.GetKeyInt();
       }),
       {true},
       R"(ints [1=2 10=10 11=11 12=12 13=13 14=14 15=15 16=16 17=17 18=18 19=19 |] strs [|])"},
  };
}

class HostileInput : public CaseTest {};
TEST_P(HostileInput, Behaves) { RunCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Reliability, HostileInput, ::testing::ValuesIn(Cases()), CaseName<Case>);

}  // namespace
}  // namespace trovik::test
