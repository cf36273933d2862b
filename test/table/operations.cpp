/*
 * Turns bytes into table operations and operations into readable text. Decode walks the input and
 * DecodeOne takes three bytes per operation: the first gives the call and a failure, the second
 * the key, the third the value, the answer and whether another operation runs inside. A nested
 * operation is decoded by recursion from the bytes that follow. Show prints from the same key and
 * value arrays that decoding picks from.
 */
#include "test/table/operations.h"

#include <climits>

#include "test/table/observe.h"

namespace trovik::test {

const int kIntKeys[8] = {0, 1, 2, 7, 65, -1, INT_MIN, INT_MAX};
const int kIntValues[8] = {0, 1, -1, 42, 65, 1000, INT_MIN, INT_MAX};

namespace {

// Keys that differ in case, in one byte, by a prefix, by a high byte; the
// string "65" and the key 65 never meet.
const std::string kStrKeys[8] = {
    "", "a", "A", "ab", "b", "\xFF", "65", "a rather longer key, so that copies are not all short"};
const std::string kStrValues[8] = {
    "", "v", "a", "A", "\x01\x7F\x80\xFF", "65", std::string(100, 'w'), "ab"};

// The four SetValue forms are listed twice, so 8 of the 16 draws store something.
const Call kCalls[16] = {
    Call::kSetIntInt,   Call::kSetIntStr,   Call::kSetStrInt,  Call::kSetStrStr,
    Call::kSetIntInt,   Call::kSetIntStr,   Call::kSetStrInt,  Call::kSetStrStr,
    Call::kGetValueInt, Call::kGetValueStr, Call::kGetTypeInt, Call::kGetTypeStr,
    Call::kDelKeyInt,   Call::kDelKeyStr,   Call::kGetKeyInt,  Call::kGetKeyStr,
};

// Indexed by the numeric value of Call, so the names must stay in the order of its enumerators.
const char *const kCallNames[] = {"SetValue", "SetValue", "SetValue",  "SetValue",
                                  "GetValue", "GetValue", "GetType",   "GetType",
                                  "DelKey",   "DelKey",   "GetKeyInt", "GetKeyStr"};

// Five of eight draws take a fixed string, the rest point into the table.
Text DecodeText(std::uint8_t byte) {
  // Bits 3 to 5 choose the source and the low three bits the pick: 0x2A gives 5 and 2, which is
  // the Source numbered 1 with pick 2.
  int from = (byte >> 3) & 7;
  Source source = from < 5 ? Source::kPool : static_cast<Source>(from - 4);
  return Text{source, byte & 7};
}

bool IntKeyed(Call c) {
  return c == Call::kSetIntInt || c == Call::kSetIntStr || c == Call::kGetValueInt ||
         c == Call::kGetTypeInt || c == Call::kDelKeyInt;
}

// Relies on the four SetValue calls coming first in Call.
bool TakesValue(Call c) { return c <= Call::kSetStrStr; }
bool IntValued(Call c) { return c == Call::kSetIntInt || c == Call::kSetStrInt; }

const int kMaxDepth = 2;  // an operation inside one inside one

std::size_t DecodeOne(const std::uint8_t *data, std::size_t size, int depth, Operation &op) {
  op.call = kCalls[data[0] % 16];
  op.intKey = kIntKeys[data[1] & 7];
  op.intValue = kIntValues[data[2] & 7];
  op.key = DecodeText(data[1]);
  op.value = DecodeText(data[2]);
  op.answer = (data[2] & 0x80) != 0;
  std::size_t used = 3;
  // The caller guarantees at least 3 bytes, so the unsigned subtraction cannot wrap. With too few
  // bytes left for a whole operation, the nesting bit is ignored.
  if (TakesValue(op.call) && (data[2] & 0x40) != 0 && depth < kMaxDepth && size - used >= 3) {
    op.inside.resize(1);
    used += DecodeOne(data + used, size - used, depth + 1, op.inside[0]);
  }
  // A failure only where no other operation runs inside the call, so that
  // the failure is the call's own.
  int fail = (data[0] >> 4) - 11;
  // The high four bits 12 to 15 give 1 to 4, anything lower means no failure; the call uses only
  // the low four. So 0xE3 is kCalls[3] with its allocation 14 - 11 = 3 failing.
  op.failAllocation = depth == 0 && op.inside.empty() && fail > 0 ? fail : 0;
  return used;
}

// A string taken from the table is shown as the expression that fetches it, since its text depends
// on the table's contents at that step.
std::string ShowText(const Text &t, bool isKey) {
  switch (t.source) {
    case Source::kPool:
      return Quoted((isKey ? StrKey(t.pick) : StrValue(t.pick)).c_str());
    case Source::kValueOfIntKey:
      return "GetValue(" + std::to_string(kIntKeys[t.pick]) + ")";
    case Source::kValueOfStrKey:
      return "GetValue(" + std::string(Quoted(StrKey(t.pick).c_str())) + ")";
    case Source::kKeyList:
      return "GetKeyStr()[" + std::to_string(t.pick) + " % GetStr()]";
  }
  return "?";
}

std::string ShowCall(const Operation &op) {
  std::string out = kCallNames[static_cast<int>(op.call)];
  if (op.call == Call::kGetKeyInt || op.call == Call::kGetKeyStr) return out + "()";
  out += "(" + (IntKeyed(op.call) ? std::to_string(op.intKey) : ShowText(op.key, true));
  if (TakesValue(op.call)) {
    out += ", " + (IntValued(op.call) ? std::to_string(op.intValue) : ShowText(op.value, false));
    out += op.answer ? ") answered yes" : ") answered no";
    for (const Operation &inner : op.inside) out += " [while asking: " + Show(inner) + "]";
    return out;
  }
  return out + ")";
}

}  // namespace

const std::string &StrKey(int pick) { return kStrKeys[pick & 7]; }
const std::string &StrValue(int pick) { return kStrValues[pick & 7]; }

std::vector<Operation> Decode(const std::uint8_t *data, std::size_t size) {
  std::vector<Operation> ops;
  std::size_t at = 0;
  // One or two trailing bytes are dropped: 7 bytes without nesting give two operations. DecodeOne
  // never uses more than it was given, so the difference cannot wrap.
  while (size - at >= 3) {
    ops.emplace_back();
    at += DecodeOne(data + at, size - at, 0, ops.back());
  }
  return ops;
}

std::string Show(const Operation &op) {
  std::string failing =
      op.failAllocation > 0 ? " failing allocation " + std::to_string(op.failAllocation) : "";
  return ShowCall(op) + failing;
}

}  // namespace trovik::test
