#include "test/table/lockstep.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "Trovik.h"
#include "test/common/allocations.h"
#include "test/table/model.h"
#include "test/table/observe.h"
#include "test/table/operations.h"
#include "test/table/scripted_answers.h"

namespace trovik::test {
namespace {

class Lockstep {
 public:
  // Both start empty, or with `fillers` keys of their own in each store.
  explicit Lockstep(int fillers);

  // Runs one operation on both; returns what differs, or "" when all agree.
  std::string Step(const Operation &op);

 private:
  std::string Run(const Operation &op);
  template <class Key, class Value>
  std::string Set(const Operation &op, const Key &key, const Value &value);
  template <class Key>
  std::string Read(Call call, const Key &key);  // GetValue or GetType
  template <class Key>
  std::string Remove(const Key &key);
  std::string List(Call call);  // GetKeyInt or GetKeyStr
  void Arm();
  void Disarm();
  std::string Compare();
  std::string CompareAfterFailure(const Model &before);
  std::string QuestionTexts();

  CTrovik table_;
  Model model_;
  std::size_t expectedQuestions_ = 0;
  int failAt_ = 0;   // the allocation of the table's call that is to fail
  long failed_ = 0;  // allocations that did fail in this step
};

// Counts the blocks that are live when it is made, for Leaked() to compare.
// The answerer's own blocks are made before the count starts.
class LeakWatch {
 public:
  LeakWatch();
  // "" or how many blocks were leaked since.
  std::string Leaked() const;

 private:
  long baseline_;
};

// An argument as the table gets it and as the model gets it.
struct IntArg {
  int table;
  int model;
};
struct StrArg {
  const char *table;  // null: the source holds no string now, the call is skipped
  std::string model;
};

IntArg Int(int n) { return IntArg{n, n}; }

// Turns a Text into the two arguments. The key list is taken at most once per
// call, since taking it again releases the strings of the first.
class Resolver {
 public:
  Resolver(CTrovik &table, const Model &model) : table_(table), model_(model) {}

  // Returns what differs between table and model, or "".
  std::string Resolve(const Text &text, bool isKey, StrArg &out) {
    out = StrArg{nullptr, ""};
    ModelValue want{TYPE_NONE, 0, ""};
    switch (text.source) {
      case Source::kPool:
        out.model = isKey ? StrKey(text.pick) : StrValue(text.pick);
        out.table = out.model.c_str();
        return "";
      case Source::kValueOfIntKey:
        want = model_.Get(kIntKeys[text.pick]);
        if (table_.GetType(kIntKeys[text.pick]) == TYPE_STR) {
          out.table = static_cast<const char *>(table_.GetValue(kIntKeys[text.pick]));
        }
        break;
      case Source::kValueOfStrKey:
        want = model_.Get(StrKey(text.pick));
        if (table_.GetType(StrKey(text.pick).c_str()) == TYPE_STR) {
          out.table = static_cast<const char *>(table_.GetValue(StrKey(text.pick).c_str()));
        }
        break;
      case Source::kKeyList:
        return FromKeyList(text.pick, out);
    }
    if (want.type == TYPE_STR) out.model = want.text;
    return Agree(want.type == TYPE_STR, out);
  }

 private:
  std::string FromKeyList(int pick, StrArg &out) {
    std::vector<std::string> keys = model_.StrKeys();
    int n = table_.GetStr();
    if (n > 0 && list_ == nullptr) list_ = table_.GetKeyStr();
    if (n > 0 && list_ != nullptr) out.table = list_[pick % n];
    if (!keys.empty()) out.model = keys[static_cast<std::size_t>(pick) % keys.size()];
    return Agree(!keys.empty(), out);
  }

  static std::string Agree(bool modelHasOne, const StrArg &out) {
    if (modelHasOne != (out.table != nullptr)) return "an argument's source differs";
    if (out.table != nullptr && out.model != out.table) {
      return "an argument reads " + Quoted(out.table) + " where " + Quoted(out.model.c_str()) +
             " was due";
    }
    return "";
  }

  CTrovik &table_;
  const Model &model_;
  char **list_ = nullptr;
};

std::string Mismatch(const std::string &what, const std::string &got, const std::string &want) {
  return what + ": table gives " + got + ", model " + want;
}

std::string ShowValue(unsigned char type, const void *value) {
  if (value == nullptr) return "null";
  if (type == TYPE_INT) return std::to_string(*static_cast<const int *>(value));
  if (type == TYPE_STR) return Quoted(static_cast<const char *>(value));
  return "a value of type " + std::to_string(type);
}

std::string ShowValue(const ModelValue &v) {
  if (v.type == TYPE_NONE) return "null";
  return v.type == TYPE_INT ? std::to_string(v.number) : Quoted(v.text.c_str());
}

template <class T>
std::string Join(const std::vector<T> &items) {
  std::string out;
  for (const T &item : items) {
    if constexpr (std::is_same_v<T, int>) {
      out += std::to_string(item) + " ";
    } else {
      out += Quoted(item.c_str()) + " ";
    }
  }
  return "[" + out + "]";
}

template <class Key>
bool SameValue(CTrovik &table, const Key &key, const ModelValue &want) {
  unsigned char type = table.GetType(key);
  if (type != want.type) return false;
  const void *value = table.GetValue(key);
  if (value == nullptr) return type == TYPE_NONE;
  if (type == TYPE_INT) return *static_cast<const int *>(value) == want.number;
  return want.text == static_cast<const char *>(value);
}

// What Describe shows, compared without building its text: the counts, both
// key lists in order, and every key's kind and value.
bool SameState(CTrovik &table, const Model &model) {
  std::vector<int> ints = model.IntKeys();
  std::vector<std::string> strs = model.StrKeys();
  if (table.GetInt() != static_cast<int>(ints.size()) ||
      table.GetStr() != static_cast<int>(strs.size()) ||
      table.GetMax() != static_cast<int>(ints.size() + strs.size())) {
    return false;
  }
  const int *intList = table.GetKeyInt();
  char *const *strList = table.GetKeyStr();
  if (intList == nullptr || strList == nullptr) return false;
  for (std::size_t i = 0; i < ints.size(); ++i) {
    if (intList[i] != ints[i] || !SameValue(table, ints[i], model.Get(ints[i]))) return false;
  }
  for (std::size_t i = 0; i < strs.size(); ++i) {
    if (strs[i] != strList[i] || !SameValue(table, strs[i].c_str(), model.Get(strs[i]))) {
      return false;
    }
  }
  return true;
}

// Keys no operation uses: the pools hold small integers, the ends of the
// range and short strings.
Lockstep::Lockstep(int fillers) {
  for (int i = 0; i < fillers; ++i) {
    std::string n = std::to_string(i);
    table_.SetValue(10000 + i, 1 + i);
    model_.Store(10000 + i, 1 + i);
    table_.SetValue(20000 + i, ("filler " + n).c_str());
    model_.Store(20000 + i, "filler " + n);
    table_.SetValue(("filler key " + n).c_str(), i);
    model_.Store("filler key " + n, i);
    table_.SetValue(("filler text " + n).c_str(), n.c_str());
    model_.Store("filler text " + n, n);
  }
}

std::string Lockstep::Step(const Operation &op) {
  ResetAnswers();
  expectedQuestions_ = 0;
  failAt_ = op.failAllocation;
  failed_ = 0;
  Model before = failAt_ > 0 ? model_ : Model();
  std::string failure = Run(op);
  failAt_ = 0;
  if (!failure.empty()) return failure;
  return failed_ > 0 ? CompareAfterFailure(before) : Compare();
}

// Around the table's own call only: the test's bookkeeping never fails.
void Lockstep::Arm() {
  if (failAt_ > 0) FailAllocation(failAt_);
}

void Lockstep::Disarm() {
  if (failAt_ == 0) return;
  failed_ += FailedAllocations();
  FailNone();
}

std::string Lockstep::QuestionTexts() {
  for (const Question &q : QuestionsAsked()) {
    if (q.text != ExpectedText() || q.caption != ExpectedCaption()) {
      return "a question's text or caption is wrong: " + Quoted(q.text.c_str());
    }
  }
  return "";
}

std::string Lockstep::Compare() {
  if (QuestionsAsked().size() != expectedQuestions_) {
    return Mismatch("questions", std::to_string(QuestionsAsked().size()),
                    std::to_string(expectedQuestions_));
  }
  std::string texts = QuestionTexts();
  if (!texts.empty()) return texts;
  return SameState(table_, model_) ? "" : Mismatch("state", Describe(table_), model_.Describe());
}

// A failed allocation leaves the table as it was or as the whole call leaves
// it, never in between; the question may not have come at all.
std::string Lockstep::CompareAfterFailure(const Model &before) {
  if (QuestionsAsked().size() > expectedQuestions_) {
    return Mismatch("questions", std::to_string(QuestionsAsked().size()),
                    "at most " + std::to_string(expectedQuestions_));
  }
  std::string texts = QuestionTexts();
  if (!texts.empty()) return texts;
  if (SameState(table_, before)) {
    model_ = before;
    return "";
  }
  if (SameState(table_, model_)) return "";
  return Mismatch("state after a failed allocation", Describe(table_),
                  before.Describe() + " or " + model_.Describe());
}

std::string Lockstep::Run(const Operation &op) {
  Resolver resolver(table_, model_);
  StrArg key, value;
  std::string failure;
  bool strKey = op.call == Call::kSetStrInt || op.call == Call::kSetStrStr ||
                op.call == Call::kGetValueStr || op.call == Call::kGetTypeStr ||
                op.call == Call::kDelKeyStr;
  bool strValue = op.call == Call::kSetIntStr || op.call == Call::kSetStrStr;
  if (strKey) failure += resolver.Resolve(op.key, true, key);
  if (strValue) failure += resolver.Resolve(op.value, false, value);
  if (!failure.empty()) return failure;
  if ((strKey && key.table == nullptr) || (strValue && value.table == nullptr)) return "";

  switch (op.call) {
    case Call::kSetIntInt:
      return Set(op, Int(op.intKey), Int(op.intValue));
    case Call::kSetIntStr:
      return Set(op, Int(op.intKey), value);
    case Call::kSetStrInt:
      return Set(op, key, Int(op.intValue));
    case Call::kSetStrStr:
      return Set(op, key, value);
    case Call::kGetValueInt:
    case Call::kGetTypeInt:
      return Read(op.call, Int(op.intKey));
    case Call::kGetValueStr:
    case Call::kGetTypeStr:
      return Read(op.call, key);
    case Call::kDelKeyInt:
      return Remove(Int(op.intKey));
    case Call::kDelKeyStr:
      return Remove(key);
    case Call::kGetKeyInt:
    case Call::kGetKeyStr:
      return List(op.call);
  }
  return "unknown call";
}

std::string Lockstep::List(Call call) {
  if (call == Call::kGetKeyInt) {
    Arm();
    int *list = table_.GetKeyInt();
    Disarm();
    if (list == nullptr) return failed_ > 0 ? "" : "GetKeyInt gave null";
    std::vector<int> got(list, list + table_.GetInt());
    return got == model_.IntKeys() ? "" : Mismatch("GetKeyInt", Join(got), Join(model_.IntKeys()));
  }
  Arm();
  char **list = table_.GetKeyStr();
  Disarm();
  if (list == nullptr) return failed_ > 0 ? "" : "GetKeyStr gave null";
  std::vector<std::string> got(list, list + table_.GetStr());
  return got == model_.StrKeys() ? "" : Mismatch("GetKeyStr", Join(got), Join(model_.StrKeys()));
}

// The question comes when the key is present; while it is open the operation
// inside runs on both sides, and only then is the answer given, as a person
// would after a message handler ran.
template <class Key, class Value>
std::string Lockstep::Set(const Operation &op, const Key &key, const Value &value) {
  bool asks = model_.Has(key.model);
  std::string failure;
  if (asks) {
    ++expectedQuestions_;
    WhileAsking([this, &op, &failure] {
      for (const Operation &inner : op.inside) failure += Run(inner);
      UncountedScope bookkeeping;
      QueueAnswer(op.answer);
    });
  }
  Arm();
  table_.SetValue(key.table, value.table);
  Disarm();
  WhileAsking(nullptr);  // when the table did not ask, Compare tells
  if (!asks || op.answer) model_.Store(key.model, value.model);
  return failure;
}

template <class Key>
std::string Lockstep::Remove(const Key &key) {
  Arm();
  bool got = table_.DelKey(key.table);
  Disarm();
  bool want = model_.Delete(key.model);
  if (failed_ > 0 && !got) return "";  // the state must then be as it was
  return got == want ? "" : Mismatch("DelKey", got ? "true" : "false", want ? "true" : "false");
}

template <class Key>
std::string Lockstep::Read(Call call, const Key &key) {
  ModelValue want = model_.Get(key.model);
  unsigned char type = table_.GetType(key.table);
  if (type != want.type) {
    return Mismatch("GetType", std::to_string(type), std::to_string(want.type));
  }
  if (call == Call::kGetTypeInt || call == Call::kGetTypeStr) return "";
  std::string got = ShowValue(type, table_.GetValue(key.table));
  return got == ShowValue(want) ? "" : Mismatch("GetValue", got, ShowValue(want));
}

// The operations up to and including `last`, at most the last 30, one a line.
std::string ShowSteps(const std::vector<Operation> &ops, std::size_t last) {
  std::string out;
  for (std::size_t i = last >= 30 ? last - 30 : 0; i <= last; ++i) {
    out += "\n  " + std::to_string(i) + ": " + Show(ops[i]);
  }
  return out;
}

LeakWatch::LeakWatch() {
  ResetAnswers();
  ExpectedText();
  ExpectedCaption();
  baseline_ = LiveBlocks();
}

std::string LeakWatch::Leaked() const {
  ResetAnswers();
  long leaked = LiveBlocks() - baseline_;
  return leaked == 0 ? "" : std::to_string(leaked) + " blocks leaked";
}

// Steps through `ops` while `done` is below `count`, counting in `done`.
std::string RunSteps(Lockstep &lockstep, const std::vector<Operation> &ops, long count,
                     long &done) {
  for (std::size_t i = 0; i < ops.size() && done < count; ++i, ++done) {
    std::string failure = lockstep.Step(ops[i]);
    if (!failure.empty()) {
      ResetAnswers();  // the report itself holds blocks, so no leak count follows
      return "operation " + std::to_string(done) + ": " + failure +
             "\nlast steps:" + ShowSteps(ops, i);
    }
  }
  return "";
}

const long kChunk = 10000;  // operations decoded at once

}  // namespace

std::vector<std::uint8_t> RandomBytes::Next(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t &b : bytes) b = static_cast<std::uint8_t>(generator_() & 0xFF);
  return bytes;
}

std::string RunRandomOperations(RandomBytes &random, const RandomRun &run) {
  const long count = run.operations;
  LeakWatch watch;
  {
    Lockstep lockstep(run.fillers);
    long done = 0;
    while (done < count) {
      std::vector<std::uint8_t> bytes =
          random.Next(3 * static_cast<std::size_t>(std::min(count - done, kChunk)));
      std::string failure = RunSteps(lockstep, Decode(bytes.data(), bytes.size()), count, done);
      if (!failure.empty()) return failure;
    }
  }
  return watch.Leaked();
}

std::string RunOperations(const std::uint8_t *data, std::size_t size) {
  LeakWatch watch;
  {
    Lockstep lockstep(0);
    std::vector<Operation> ops = Decode(data, size);
    long done = 0;
    std::string failure = RunSteps(lockstep, ops, static_cast<long>(ops.size()), done);
    if (!failure.empty()) return failure;
  }
  return watch.Leaked();
}

}  // namespace trovik::test
