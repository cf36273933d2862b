// The operation language that the randomized test and the fuzzer share: a
// byte string decodes into calls on a table over a small key space, so that
// replacements, moves and removals come often. Every byte string is valid.
//
// Three bytes make one operation:
//   byte 0: bits 0-3 which call (SetValue of each kind weighted up, so tables
//           fill), bits 4-7 from 12 on: the call's 1st to 4th allocation fails
//   byte 1: the key: bits 0-2 pick, bits 3-5 where a string key comes from
//   byte 2: the value likewise, bit 6: another operation runs inside the
//           question (its bytes follow), bit 7: the answer to the question
// Trailing bytes that make no whole operation are ignored.

#ifndef TROVIK_TEST_OPERATIONS_H
#define TROVIK_TEST_OPERATIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trovik::test {

enum class Call : std::uint8_t {
  kSetIntInt,
  kSetIntStr,
  kSetStrInt,
  kSetStrStr,
  kGetValueInt,
  kGetValueStr,
  kGetTypeInt,
  kGetTypeStr,
  kDelKeyInt,
  kDelKeyStr,
  kGetKeyInt,
  kGetKeyStr,
};

// Where a string argument comes from. All but kPool hand the table a pointer
// into its own storage.
enum class Source : std::uint8_t {
  kPool,           // a fixed string
  kValueOfIntKey,  // GetValue of an integer key whose value is a string
  kValueOfStrKey,  // GetValue of a string key whose value is a string
  kKeyList,        // an element of GetKeyStr
};

struct Text {
  Source source;
  int pick;  // into the pool of the source's kind, or into the key list
};

struct Operation {
  Call call;
  int intKey;
  int intValue;
  Text key;
  Text value;
  bool answer;
  std::vector<Operation> inside;  // none or one: runs while the question is open
  int failAllocation;             // 0, or which allocation of the call fails (none inside)
};

// The fixed keys and values that operations pick from.
extern const int kIntKeys[8];
extern const int kIntValues[8];
const std::string &StrKey(int pick);
const std::string &StrValue(int pick);

std::vector<Operation> Decode(const std::uint8_t *data, std::size_t size);

// One operation as text, for messages.
std::string Show(const Operation &op);

}  // namespace trovik::test

#endif  // TROVIK_TEST_OPERATIONS_H
