// The fields as a host that allocates a table reads them from the declared
// layout: each keeps its meaning whatever the table keeps beside it. A key
// array holds exactly `count` keys in order (string keys as pointers to
// NUL-terminated copies), each value array the values in the same order, and
// the index one entry per entry, store by store, also after every kind of
// replacement a host consents to.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Trovik.h"
#include "test/table/scripted_answers.h"

namespace trovik::test {
namespace {

// The declared fields in their order, after the virtual-table reference.
struct Fields {
  struct Entry {
    void *key;
    void *value;
  };
  void *vtable;
  int countIntInt, countIntStr, countStrInt, countStrStr, max;
  int *keysIntInt, *keysIntStr;
  char **keysStrInt, **keysStrStr;
  int *valsIntInt;
  char **valsIntStr;
  int *valsStrInt;
  char **valsStrStr;
  Entry *index;
  int *keyListInt;
  char **keyListStr;
};
static_assert(sizeof(Fields) == sizeof(CTrovik), "the mirror covers the whole object");

Fields Read(const CTrovik &table) {
  Fields fields;
  std::memcpy(&fields, static_cast<const void *>(&table), sizeof fields);
  return fields;
}

std::string Key(const char *stem, int i) { return stem + std::to_string(i); }

// What an index entry refers to: an integer by its slot, a string as itself.
const void *Reference(const int &slot) { return &slot; }
const void *Reference(const char *text) { return text; }

// The `count` entries of one store from `at` on; `at` ends after them.
template <class KeySlot, class ValueSlot>
::testing::AssertionResult StoreEntries(const Fields::Entry *&at, const char *store, int count,
                                        KeySlot *keys, ValueSlot *values) {
  for (int p = 0; p < count; ++p, ++at) {
    if (at->key != Reference(keys[p]) || at->value != Reference(values[p])) {
      return ::testing::AssertionFailure() << "index entry of " << store << " position " << p;
    }
  }
  return ::testing::AssertionSuccess();
}

// The index as the stores lay it out: IntInt, IntStr, StrInt, StrStr, each in
// position order, from the index's first entry.
::testing::AssertionResult IndexDescribesTheStores(const Fields &f) {
  const Fields::Entry *at = f.index;
  ::testing::AssertionResult result =
      StoreEntries(at, "IntInt", f.countIntInt, f.keysIntInt, f.valsIntInt);
  if (result) result = StoreEntries(at, "IntStr", f.countIntStr, f.keysIntStr, f.valsIntStr);
  if (result) result = StoreEntries(at, "StrInt", f.countStrInt, f.keysStrInt, f.valsStrInt);
  if (result) result = StoreEntries(at, "StrStr", f.countStrStr, f.keysStrStr, f.valsStrStr);
  return result;
}

// What a host that walks the index finds for a key: the value reference of
// the entry with that key, among the entries of its kind; null for none.
const void *ThroughIndex(const Fields &f, int key) {
  for (int e = 0; e < f.countIntInt + f.countIntStr; ++e) {
    if (*static_cast<const int *>(f.index[e].key) == key) return f.index[e].value;
  }
  return nullptr;
}
const void *ThroughIndex(const Fields &f, const std::string &key) {
  for (int e = f.countIntInt + f.countIntStr; e < f.max; ++e) {
    if (key == static_cast<const char *>(f.index[e].key)) return f.index[e].value;
  }
  return nullptr;
}

std::string AsInt(const void *value) {
  return value == nullptr ? "<none>" : std::to_string(*static_cast<const int *>(value));
}
std::string AsString(const void *value) {
  return value == nullptr ? "<none>" : static_cast<const char *>(value);
}

// 20 keys in each store, so that the string stores span more than one
// group of the scan; then one removed from the middle of each.
class LayoutTest : public ::testing::Test {
 protected:
  static const int kEach = 20;

  void SetUp() override {
    for (int i = 0; i < kEach; ++i) {
      table.SetValue(i, 100 + i);
      table.SetValue(1000 + i, Key("iv", i).c_str());
      table.SetValue(Key("key-", i).c_str(), 200 + i);
      table.SetValue(Key("text-", i).c_str(), Key("sv", i).c_str());
    }
  }

  // Each store holding the keys numbered `numbers`, in that order, and the index
  // over all four.
  void ExpectStores(const std::vector<int> &numbers) {
    Fields f = Read(table);
    int n = static_cast<int>(numbers.size());
    ASSERT_EQ(f.countIntInt, n);
    ASSERT_EQ(f.countIntStr, n);
    ASSERT_EQ(f.countStrInt, n);
    ASSERT_EQ(f.countStrStr, n);
    ASSERT_EQ(f.max, 4 * n);
    for (int p = 0; p < n; ++p) {
      int i = numbers[static_cast<size_t>(p)];
      EXPECT_EQ(f.keysIntInt[p], i);
      EXPECT_EQ(f.valsIntInt[p], 100 + i);
      EXPECT_EQ(f.keysIntStr[p], 1000 + i);
      EXPECT_STREQ(f.valsIntStr[p], Key("iv", i).c_str());
      EXPECT_STREQ(f.keysStrInt[p], Key("key-", i).c_str());
      EXPECT_EQ(f.valsStrInt[p], 200 + i);
      EXPECT_STREQ(f.keysStrStr[p], Key("text-", i).c_str());
      EXPECT_STREQ(f.valsStrStr[p], Key("sv", i).c_str());
    }
    EXPECT_TRUE(IndexDescribesTheStores(f));
  }

  CTrovik table;
};

TEST_F(LayoutTest, FieldsHoldTheEntriesInOrder) {
  std::vector<int> all(kEach);
  for (int i = 0; i < kEach; ++i) all[static_cast<size_t>(i)] = i;
  ExpectStores(all);
}

TEST_F(LayoutTest, RemovalCarriesTheOthersDownInOrder) {
  const int kGone = 7;
  ASSERT_TRUE(table.DelKey(kGone));
  ASSERT_TRUE(table.DelKey(1000 + kGone));
  ASSERT_TRUE(table.DelKey(Key("key-", kGone).c_str()));
  ASSERT_TRUE(table.DelKey(Key("text-", kGone).c_str()));
  std::vector<int> rest;
  rest.reserve(kEach);
  for (int i = 0; i < kEach; ++i) {
    if (i != kGone) rest.push_back(i);
  }
  ExpectStores(rest);
}

// A store that loses its last entry, by a removal or by a move to its
// sibling, has neither array again, as in a new table: never an array of no
// elements.
TEST(Layout, AStoreEmptiedHasNoArrays) {
  ResetAnswers();
  CTrovik table;
  table.SetValue(1, 10);
  table.SetValue("k", "v");
  QueueAnswer(true);
  table.SetValue(1, "ten");  // IntInt loses its only entry
  QueueAnswer(true);
  table.SetValue("k", 1);  // and StrStr
  Fields f = Read(table);
  EXPECT_EQ(f.keysIntInt, nullptr);
  EXPECT_EQ(f.valsIntInt, nullptr);
  EXPECT_EQ(f.keysStrStr, nullptr);
  EXPECT_EQ(f.valsStrStr, nullptr);
  ASSERT_TRUE(table.DelKey(1));
  ASSERT_TRUE(table.DelKey("k"));
  f = Read(table);
  EXPECT_EQ(f.max, 0);
  EXPECT_EQ(f.keysIntStr, nullptr);
  EXPECT_EQ(f.valsIntStr, nullptr);
  EXPECT_EQ(f.keysStrInt, nullptr);
  EXPECT_EQ(f.valsStrInt, nullptr);
  EXPECT_EQ(PendingAnswers(), 0u);
}

// One kind of replacement a host consents to, of the key numbered i in the
// fixture: its value replaced in place, or the key moved to its sibling store
// with a value of the other kind. `read` is what a host then finds for the key
// through the index, as text.
struct Replacement {
  const char *name;
  std::function<void(CTrovik &, int)> replace;
  std::function<std::string(const Fields &, int)> read;
  std::function<std::string(int)> expected;
};

void PrintTo(const Replacement &r, std::ostream *out) { *out << r.name; }

std::string NewText(int i) { return Key("new-", i); }
std::string NewNumber(int i) { return std::to_string(500 + i); }

const Replacement kReplacements[] = {
    {"int_value_of_an_int_key_in_place", [](CTrovik &t, int i) { t.SetValue(i, 500 + i); },
     [](const Fields &f, int i) { return AsInt(ThroughIndex(f, i)); }, NewNumber},
    {"string_value_of_an_int_key_in_place",
     [](CTrovik &t, int i) { t.SetValue(1000 + i, NewText(i).c_str()); },
     [](const Fields &f, int i) { return AsString(ThroughIndex(f, 1000 + i)); }, NewText},
    {"int_value_of_a_string_key_in_place",
     [](CTrovik &t, int i) { t.SetValue(Key("key-", i).c_str(), 500 + i); },
     [](const Fields &f, int i) { return AsInt(ThroughIndex(f, Key("key-", i))); }, NewNumber},
    {"string_value_of_a_string_key_in_place",
     [](CTrovik &t, int i) { t.SetValue(Key("text-", i).c_str(), NewText(i).c_str()); },
     [](const Fields &f, int i) { return AsString(ThroughIndex(f, Key("text-", i))); }, NewText},
    {"the_same_string_value_again",
     [](CTrovik &t, int i) { t.SetValue(Key("text-", i).c_str(), Key("sv", i).c_str()); },
     [](const Fields &f, int i) { return AsString(ThroughIndex(f, Key("text-", i))); },
     [](int i) { return Key("sv", i); }},
    {"int_key_moves_to_a_string_value",
     [](CTrovik &t, int i) { t.SetValue(i, NewText(i).c_str()); },
     [](const Fields &f, int i) { return AsString(ThroughIndex(f, i)); }, NewText},
    {"int_key_moves_to_an_int_value", [](CTrovik &t, int i) { t.SetValue(1000 + i, 500 + i); },
     [](const Fields &f, int i) { return AsInt(ThroughIndex(f, 1000 + i)); }, NewNumber},
    {"string_key_moves_to_a_string_value",
     [](CTrovik &t, int i) { t.SetValue(Key("key-", i).c_str(), NewText(i).c_str()); },
     [](const Fields &f, int i) { return AsString(ThroughIndex(f, Key("key-", i))); }, NewText},
    {"string_key_moves_to_an_int_value",
     [](CTrovik &t, int i) { t.SetValue(Key("text-", i).c_str(), 500 + i); },
     [](const Fields &f, int i) { return AsInt(ThroughIndex(f, Key("text-", i))); }, NewNumber},
};

class IndexAfterReplacement : public LayoutTest,
                              public ::testing::WithParamInterface<Replacement> {};

// The first, a middle and the last key of the store, one after the other:
// after each, the index describes the stores, and through it the host finds
// the new value (never a released one: the index is checked first).
TEST_P(IndexAfterReplacement, DescribesTheStoresAndGivesTheNewValue) {
  const Replacement &r = GetParam();
  for (int i : {0, kEach / 2, kEach - 1}) {
    ResetAnswers();
    QueueAnswer(true);
    r.replace(table, i);
    EXPECT_EQ(QuestionsAsked().size(), 1u) << "key " << i;
    Fields f = Read(table);
    ASSERT_EQ(f.max, 4 * kEach);
    ASSERT_TRUE(IndexDescribesTheStores(f)) << "after replacing key " << i;
    EXPECT_EQ(r.read(f, i), r.expected(i)) << "key " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, IndexAfterReplacement, ::testing::ValuesIn(kReplacements),
                         [](const ::testing::TestParamInfo<Replacement> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trovik::test
