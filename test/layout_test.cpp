// The fields as a host that allocates a table reads them from the declared
// layout: each keeps its meaning whatever the table keeps beside it. A key
// array holds exactly `count` keys in order (string keys as pointers to
// NUL-terminated copies), each value array the values in the same order, and
// the index one entry per entry, store by store.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Trovik.h"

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
    const std::ptrdiff_t store = n;  // index entries per store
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

      const Fields::Entry *at = f.index + p;  // then one store further each time
      EXPECT_EQ(at[0].key, &f.keysIntInt[p]);
      EXPECT_EQ(at[0].value, &f.valsIntInt[p]);
      EXPECT_EQ(at[store].key, &f.keysIntStr[p]);
      EXPECT_EQ(at[store].value, f.valsIntStr[p]);
      EXPECT_EQ(at[2 * store].key, f.keysStrInt[p]);
      EXPECT_EQ(at[2 * store].value, &f.valsStrInt[p]);
      EXPECT_EQ(at[3 * store].key, f.keysStrStr[p]);
      EXPECT_EQ(at[3 * store].value, f.valsStrStr[p]);
    }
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

}  // namespace
}  // namespace trovik::test
