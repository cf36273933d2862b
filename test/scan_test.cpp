// The word scan behind every key search, run for each way this target can
// scan (the plain loop, the vector code it has, and the one the stores use)
// over the same cases: every position and every tail length an array of up
// to 40 words has, scans that start part way, the first of equal words, and
// the extreme values.

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "table/scan.h"

namespace trovik::test {
namespace {

using Find = int (*)(const unsigned *words, int count, unsigned value, int from);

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
    return GetParam().find(exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()),
                           value, from);
  }
};

// 0, 10, 20, ...: distinct, and never the probes used below.
std::vector<unsigned> Words(int count) {
  std::vector<unsigned> words(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) words[static_cast<size_t>(i)] = 10u * static_cast<unsigned>(i);
  return words;
}

const int kLongest = 40;

TEST_P(ScanTest, FindsAWordAtEveryPositionOfEveryLength) {
  for (int count = 1; count <= kLongest; ++count) {
    for (int at = 0; at < count; ++at) {
      std::vector<unsigned> words = Words(count);
      words[static_cast<size_t>(at)] = 7;
      EXPECT_EQ(Search(words, 7), at) << "count " << count;
    }
  }
}

TEST_P(ScanTest, AbsentWordIsMinusOneAtEveryLength) {
  for (int count = 0; count <= kLongest; ++count) {
    EXPECT_EQ(Search(Words(count), 7), -1) << "count " << count;
    EXPECT_EQ(Search(Words(count), 10u * static_cast<unsigned>(count)), -1) << "count " << count;
  }
}

// Every start finds the word when it lies at or after it, and nothing before.
TEST_P(ScanTest, StartsWhereItIsToldAtEveryLength) {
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

INSTANTIATE_TEST_SUITE_P(Every, ScanTest, ::testing::ValuesIn(kScanners),
                         [](const ::testing::TestParamInfo<Scanner> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trovik::test
