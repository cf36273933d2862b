// The word scan behind every key search, run for each way this target can
// scan (the plain loop, the vector code it has, and the one the stores use)
// over the same cases: every position and every tail length an array of up
// to 136 words has (the first group of eight, two steps of 64 and every
// rest after one), scans that start part way, the first of equal words,
// the extreme values, and equal words just past the end; the first group on
// its own, as an integer key's members search it. Then the string scan over
// a string store's key block: fingerprints first, the bytes deciding.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "table/scan.h"
#include "test/table/observe.h"

namespace trovik::test {
namespace {

using Find = int (*)(const WordRange &range, unsigned value);

struct Scanner {
  const char *name;
  Find find;
};

void PrintTo(const Scanner &scanner, std::ostream *out) { *out << scanner.name; }

const Scanner kScanners[] = {
    {"plain", FindPlain},
#if defined(TROVIK_VECTOR_ISA)
    {TROVIK_VECTOR_ISA::kName, FindVector<TROVIK_VECTOR_ISA>},
#endif
    {"used", FindWord},
};

class ScanTest : public ::testing::TestWithParam<Scanner> {
 protected:
  // Searches from `from`; the array is a copy of exactly its length, so a
  // sanitizer sees any read past either end.
  static int Search(const std::vector<unsigned> &words, unsigned value, int from = 0) {
    std::vector<unsigned> exact(words);
    return GetParam().find(
        WordRange{exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()), from},
        value);
  }
};

// 0, 10, 20, ...: distinct, and never the probes used below.
std::vector<unsigned> Words(int count) {
  std::vector<unsigned> words(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) words[static_cast<size_t>(i)] = 10u * static_cast<unsigned>(i);
  return words;
}

const int kLongest = 136;
// Key blocks up to the first group and the rest after it.
const int kLongestBlock = 40;

TEST_P(ScanTest, AbsentWordIsMinusOneAtEveryLength) {
  for (int count = 0; count <= kLongest; ++count) {
    EXPECT_EQ(Search(Words(count), 7), -1) << "count " << count;
    EXPECT_EQ(Search(Words(count), 10u * static_cast<unsigned>(count)), -1) << "count " << count;
  }
}

// A word at every position of every length, searched from every start (0
// the whole array): found when it lies at or after the start, and nothing
// before.
TEST_P(ScanTest, FindsAWordAtEveryPositionFromEveryStart) {
  for (int count = 1; count <= kLongest; ++count) {
    for (int at = 0; at < count; ++at) {
      std::vector<unsigned> words = Words(count);
      words[static_cast<size_t>(at)] = 7;
      for (int from = 0; from <= count; ++from) {
        EXPECT_EQ(Search(words, 7, from), from <= at ? at : -1)
            << "count " << count << " at " << at << " from " << from;
      }
    }
  }
}

// Equal words in one group, in two groups, and in the overlapping last
// group: the first in position order wins.
TEST_P(ScanTest, FirstOfEqualWordsWins) {
  for (int count = 2; count <= kLongest; ++count) {
    for (int first = 0; first < count - 1; ++first) {
      std::vector<unsigned> words(static_cast<size_t>(count), 7);
      for (int i = 0; i < first; ++i) words[static_cast<size_t>(i)] = 1;
      EXPECT_EQ(Search(words, 7), first) << "count " << count;
      EXPECT_EQ(Search(words, 7, first + 1), first + 1) << "count " << count;
    }
  }
}

// Integers as their bits: the signs and the ends of the range, among
// neighbours that differ from them in one bit.
TEST_P(ScanTest, ExtremeValuesMatchOnlyThemselves) {
  const int kValues[] = {INT_MIN, INT_MAX, -1, 0, 1, INT_MIN + 1, INT_MAX - 1};
  for (int value : kValues) {
    unsigned bits = static_cast<unsigned>(value);
    for (int count : {3, 4, 15, 16, 17, 33}) {
      std::vector<unsigned> words(static_cast<size_t>(count), bits);
      for (int i = 0; i < count - 1; ++i) words[static_cast<size_t>(i)] ^= 1u << (i % 32);
      EXPECT_EQ(Search(words, bits), count - 1) << value << " among " << count;
      words.back() = bits ^ 0x80000000u;
      EXPECT_EQ(Search(words, bits), -1) << value << " among " << count;
    }
  }
}

// The search in two parts, as an integer key's members make it: the first
// group in line, then the rest. A word is found by exactly one of them, by
// the first when it lies in the group, from every start.
TEST(FirstGroupTest, FirstGroupAndRestFindAWordBetweenThem) {
  for (int count = 1; count <= kLongest; ++count) {
    for (int at = 0; at < count; ++at) {
      std::vector<unsigned> words = Words(count);
      words[static_cast<size_t>(at)] = 7;
      for (int from = 0; from <= count; ++from) {
        const WordRange range{words.data(), count, from};
        bool inGroup = from <= at && at < from + 8;
        EXPECT_EQ(FindWordInFirstGroup(range, 7), inGroup ? at : -1)
            << "count " << count << " at " << at << " from " << from;
        EXPECT_EQ(FindWordAfterFirstGroup(range, 7), at >= from + 8 ? at : -1)
            << "count " << count << " at " << at << " from " << from;
      }
    }
  }
}

// Words after the range equal to the probe: no search finds them, whichever
// group's loads would reach them. The exact copies above show a sanitizer a
// read past the end; this shows one in every build, where the words beyond
// an array are whatever the heap left.
TEST(PastTheEndTest, NoSearchFindsTheWordsAfterItsRange) {
  std::vector<Scanner> searches(std::begin(kScanners), std::end(kScanners));
  searches.push_back({"first group", FindWordInFirstGroup});
  searches.push_back({"after the first group", FindWordAfterFirstGroup});
  for (const Scanner &search : searches) {
    for (int count = 0; count <= kLongest; ++count) {
      std::vector<unsigned> words = Words(count);
      words.resize(static_cast<size_t>(count) + 64, 7);
      for (int from = 0; from <= count; ++from) {
        EXPECT_EQ(search.find(WordRange{words.data(), count, from}, 7), -1)
            << search.name << ", count " << count << " from " << from;
      }
    }
  }
}

#if defined(TROVIK_VECTOR_ISA)
// The scan after the first group starts its loads at a 16-byte boundary,
// comparing words before its start again: those must not count, though
// every word is equal. From each start, so every distance from a boundary.
TEST(BulkTest, LeavesOutTheWordsBeforeItsStart) {
  for (int count = 9; count <= kLongest; ++count) {
    std::vector<unsigned> words(static_cast<size_t>(count), 7);
    for (int from = 8; from < count; ++from) {
      EXPECT_EQ(FindInBulk<TROVIK_VECTOR_ISA>(WordRange{words.data(), count, from}, 7), from)
          << "count " << count << " from " << from;
    }
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Every, ScanTest, ::testing::ValuesIn(kScanners),
                         [](const ::testing::TestParamInfo<Scanner> &info) {
                           return std::string(info.param.name);
                         });

// A string store's key block holding copies of `keys`, built as the store
// builds it.
class KeyBlock {
 public:
  explicit KeyBlock(const std::vector<std::string> &keys)
      : count_(static_cast<int>(keys.size())), block_(KeyArray<char *>::New(count_)) {
    for (int i = 0; i < count_; ++i) {
      KeyArray<char *>::Put(Destination<char *>{block_, count_, i},
                            CopyString(keys[static_cast<size_t>(i)].c_str()));
    }
  }
  ~KeyBlock() {
    for (int i = 0; i < count_; ++i) delete[] block_[i];
    delete[] block_;
  }
  KeyBlock(const KeyBlock &) = delete;
  KeyBlock &operator=(const KeyBlock &) = delete;

  int Find(const std::string &key) const {
    return Scan(block_, count_, Probe<char *>(key.c_str()));
  }

 private:
  int count_;
  char **block_;
};

// Keys of 11 bytes that share their first four, as keys numbered by a host
// often do.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> keys;
  keys.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "key-%05d-x", i);
    keys.emplace_back(key);
  }
  return keys;
}

TEST(StringScan, FindsEveryKeyOfACommonPrefixAtEveryLength) {
  for (int count = 0; count <= kLongestBlock; ++count) {
    std::vector<std::string> keys = Numbered(count);
    KeyBlock block(keys);
    for (int at = 0; at < count; ++at) EXPECT_EQ(block.Find(keys[static_cast<size_t>(at)]), at);
    EXPECT_EQ(block.Find("key-99999-x"), -1) << "count " << count;
    EXPECT_EQ(block.Find("key-00000"), -1) << "a prefix of the first key, count " << count;
  }
}

// Keys of every length up to 40, and 40-byte keys that differ from each
// other in one byte only (a high byte among them), each found where it is.
TEST(StringScan, KeysOfEveryLengthAndOneByteApartAreEachFoundAlone) {
  std::vector<std::string> keys;
  for (size_t length = 0; length <= 40; ++length) keys.emplace_back(length, 'a');
  for (size_t at = 0; at < 40; ++at) {
    keys.emplace_back(40, 'a');
    keys.back()[at] = at % 2 == 0 ? 'b' : '\xE9';
  }
  KeyBlock block(keys);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(block.Find(keys[i]), static_cast<int>(i)) << Quoted(keys[i].c_str());
  }
}

// The same bytes give the same fingerprint wherever they lie in memory.
TEST(StringScan, FingerprintDependsOnTheBytesAloneNotWhereTheyLie) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += static_cast<char>(0x41 + (i * 37) % 190);
  for (size_t length = 0; length <= bytes.size(); ++length) {
    std::string original = bytes.substr(0, length);
    for (size_t offset = 1; offset < 8; ++offset) {
      std::string shifted = std::string(offset, 'z') + original;
      EXPECT_EQ(Fingerprint(shifted.c_str() + offset), Fingerprint(original.c_str()))
          << "length " << length << " offset " << offset;
    }
  }
}

// Two keys whose fingerprints are equal, found by trying numbered keys until
// two agree; empty when none do.
std::pair<std::string, std::string> CollidingKeys() {
  std::unordered_map<unsigned, std::string> seen;
  for (int i = 0; i < 2000000; ++i) {
    std::string key = "c" + std::to_string(i);
    auto [at, added] = seen.emplace(Fingerprint(key.c_str()), key);
    if (!added) return {at->second, key};
  }
  return {};
}

// The scan compares the bytes and finds the right one of the two, or none:
// apart, and side by side at every position of every length up to 40, so the
// pair meets in one group, across two, and at either end of the last, and
// the search goes on from the very next key after a fingerprint that matched
// for another.
TEST(StringScan, EqualFingerprintsAreToldApartByTheBytes) {
  const std::pair<std::string, std::string> pair = CollidingKeys();
  const std::string &first = pair.first;
  const std::string &second = pair.second;
  ASSERT_FALSE(second.empty()) << "no two keys with one fingerprint";
  KeyBlock apart({"other", first, "more", second});
  EXPECT_EQ(apart.Find(first), 1);
  EXPECT_EQ(apart.Find(second), 3);
  KeyBlock onlyFirst({first, "other"});
  EXPECT_EQ(onlyFirst.Find(second), -1);
  for (int count = 2; count <= kLongestBlock; ++count) {
    for (int at = 0; at + 1 < count; ++at) {
      std::vector<std::string> keys = Numbered(count);
      keys[static_cast<size_t>(at)] = first;
      keys[static_cast<size_t>(at) + 1] = second;
      KeyBlock block(keys);
      EXPECT_EQ(block.Find(first), at) << "count " << count;
      EXPECT_EQ(block.Find(second), at + 1) << "count " << count;
    }
  }
}

}  // namespace
}  // namespace trovik::test
