// A host of Trovik.dll as a Visual C++ program would be one: it links
// Trovik.lib, keeps tables in automatic, static and its own heap storage, and
// calls every exported member. The message box is answered by the watcher.

#include "Trovik.h"
#include "message_box.h"
#include "question_form.h"
#include "report.h"
#include "text.h"
#include "win32.h"

inline void *operator new(decltype(sizeof 0), void *where) noexcept { return where; }

namespace trovik::test::windows {
namespace {

CTrovik staticTable;  // constructed by the startup's initializers

bool HoldsText(const void *a, const char *b) { return SameText(static_cast<const char *>(a), b); }

bool IntIs(void *value, int expected) {
  return value != nullptr && *static_cast<int *>(value) == expected;
}

// Runs `change` and tells how many questions it put.
template <class Change>
int QuestionsDuring(Change change) {
  int before = BoxesAnswered();
  change();
  return BoxesAnswered() - before;
}

// Every exported member but the constructor and destructor, none of which may
// ask anything here: only new keys are stored.
void UseEveryMember(CTrovik &t, const char *where) {
  CHECK(t.GetMax() == 0 && t.GetInt() == 0 && t.GetStr() == 0, where);
  CHECK(t.GetValue(4) == nullptr && t.GetValue("x") == nullptr, where);
  CHECK(t.GetType(4) == TYPE_NONE && t.GetType("x") == TYPE_NONE, where);
  CHECK(t.GetKeyInt() != nullptr && t.GetKeyStr() != nullptr, where);

  int asked = QuestionsDuring([&t] {
    t.SetValue(4, 40);
    t.SetValue(9, "nine");
    t.SetValue(2, 20);
    t.SetValue("x", 1);
    t.SetValue("y", "why");
  });
  CHECK(asked == 0, where);
  CHECK(t.GetMax() == 5 && t.GetInt() == 3 && t.GetStr() == 2, where);
  CHECK(IntIs(t.GetValue(4), 40) && HoldsText(t.GetValue(9), "nine"), where);
  CHECK(IntIs(t.GetValue("x"), 1) && HoldsText(t.GetValue("y"), "why"), where);
  CHECK(t.GetType(2) == TYPE_INT && t.GetType(9) == TYPE_STR, where);
  CHECK(t.GetType("x") == TYPE_INT && t.GetType("y") == TYPE_STR, where);

  int *ints = t.GetKeyInt();
  CHECK(ints != nullptr && ints[0] == 4 && ints[1] == 2 && ints[2] == 9, where);
  char **strings = t.GetKeyStr();
  CHECK(strings != nullptr && HoldsText(strings[0], "x") && HoldsText(strings[1], "y"), where);

  CHECK(t.DelKey(2) && !t.DelKey(2), where);
  CHECK(t.DelKey("y") && !t.DelKey("y") && !t.DelKey(10), where);
  CHECK(t.GetMax() == 3 && t.GetInt() == 2 && t.GetStr() == 1, where);
  ints = t.GetKeyInt();
  CHECK(ints != nullptr && ints[0] == 4 && ints[1] == 9, where);
  CHECK(t.GetValue(2) == nullptr && t.GetType("y") == TYPE_NONE, where);
  // What is left is released by the destructor.
}

void AutomaticTable() {
  CTrovik t;
  UseEveryMember(t, "automatic table");
}

void StaticTable() {
  void *vtable = *reinterpret_cast<void **>(&staticTable);
  CHECK(vtable != nullptr, "static table constructed before the host starts");
  UseEveryMember(staticTable, "static table");
}

// The blocks in use in the process heap, which is the module's heap too.
struct HeapUse {
  int blocks;
  Dword bytes;
};

HeapUse ProcessHeapUse() {
  HeapUse use = {0, 0};
  Handle heap = GetProcessHeap();
  HeapEntry entry = {};
  HeapLock(heap);
  while (HeapWalk(heap, &entry)) {
    if ((entry.flags & win32::kBusy) == 0) continue;
    ++use.blocks;
    use.bytes += entry.size;
  }
  HeapUnlock(heap);
  return use;
}

bool operator==(const HeapUse &a, const HeapUse &b) {
  return a.blocks == b.blocks && a.bytes == b.bytes;
}

// Through a pointer, so the call goes through the table's virtual table.
__declspec(noinline) void EndTable(CTrovik *t) { t->~CTrovik(); }

// Only new keys, so no question is put.
void FillAllKinds(CTrovik &t) {
  t.SetValue(1, 10);
  t.SetValue(2, "two");
  t.SetValue("three", 3);
  t.SetValue("four", "4");
  t.GetKeyInt();
  t.GetKeyStr();
  t.GetKeyStr();
  t.DelKey(1);
}

// Runs before the message-box watcher starts, so nothing else in the process
// takes or gives back blocks meanwhile.
void DestructorReleasesEverything() {
  const char *where = "destructor releases what the table owns";
  void *storage = HeapAlloc(GetProcessHeap(), 0, sizeof(CTrovik));
  if (!CHECK(storage != nullptr, where)) return;
  HeapUse before = ProcessHeapUse();
  HeapUse filled;
  {
    CTrovik t;
    FillAllKinds(t);
    filled = ProcessHeapUse();
  }
  CHECK(filled.blocks > before.blocks, where);  // the walk sees the module's blocks
  CHECK(ProcessHeapUse() == before, where);

  CTrovik *t = new (storage) CTrovik;
  FillAllKinds(*t);
  EndTable(t);
  CHECK(ProcessHeapUse() == before, "destructor through the virtual table releases it all");
  HeapFree(GetProcessHeap(), 0, storage);
}

void HostHeapTable() {
  void *storage = HeapAlloc(GetProcessHeap(), 0, sizeof(CTrovik));
  if (!CHECK(storage != nullptr, "host heap table")) return;
  CTrovik *t = new (storage) CTrovik;
  UseEveryMember(*t, "host heap table");
  EndTable(t);
  HeapFree(GetProcessHeap(), 0, storage);
}

void TablesAreIndependent() {
  const char *where = "two tables";
  CTrovik a;
  CTrovik b;
  a.SetValue(1, 10);
  a.SetValue("s", "t");
  CHECK(b.GetMax() == 0 && b.GetValue(1) == nullptr && b.GetType("s") == TYPE_NONE, where);
  CHECK(QuestionsDuring([&b] { b.SetValue(1, "other"); }) == 0, where);
  CHECK(IntIs(a.GetValue(1), 10) && HoldsText(b.GetValue(1), "other"), where);
  b.SetValue("u", 2);
  // Each table's key list is its own: taking the other's leaves it as it was.
  char **aKeys = a.GetKeyStr();
  char **bKeys = b.GetKeyStr();
  CHECK(HoldsText(aKeys[0], "s") && HoldsText(bKeys[0], "u") && a.GetStr() == 1, where);
  CHECK(b.DelKey(1) && a.GetType(1) == TYPE_INT, where);
}

// A key already present meets SetValue: the question must be put, and only
// Yes may change the table.
struct QuestionCase {
  const char *name;
  void (*store)(CTrovik &);   // puts the key in, asking nothing
  void (*change)(CTrovik &);  // meets the key present
  int button;
  bool (*expected)(CTrovik &);
};

const QuestionCase kQuestionCases[] = {
    {"integer value replaced, Yes", [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, 2); }, win32::kYes,
     [](CTrovik &t) { return IntIs(t.GetValue(7), 2) && t.GetMax() == 1; }},
    {"integer value replaced, No", [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, 2); }, win32::kNo,
     [](CTrovik &t) { return IntIs(t.GetValue(7), 1) && t.GetMax() == 1; }},
    {"integer key moves to a string value, Yes", [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, "seven"); }, win32::kYes,
     [](CTrovik &t) {
       return t.GetType(7) == TYPE_STR && HoldsText(t.GetValue(7), "seven") && t.GetInt() == 1;
     }},
    {"integer key moves to a string value, No", [](CTrovik &t) { t.SetValue(7, 1); },
     [](CTrovik &t) { t.SetValue(7, "seven"); }, win32::kNo,
     [](CTrovik &t) { return t.GetType(7) == TYPE_INT && IntIs(t.GetValue(7), 1); }},
    {"string value replaced, Yes", [](CTrovik &t) { t.SetValue("k", "old"); },
     [](CTrovik &t) { t.SetValue("k", "new"); }, win32::kYes,
     [](CTrovik &t) { return HoldsText(t.GetValue("k"), "new") && t.GetMax() == 1; }},
    {"string value replaced, No", [](CTrovik &t) { t.SetValue("k", "old"); },
     [](CTrovik &t) { t.SetValue("k", "new"); }, win32::kNo,
     [](CTrovik &t) { return HoldsText(t.GetValue("k"), "old") && t.GetMax() == 1; }},
    {"string key moves to an integer value, Yes", [](CTrovik &t) { t.SetValue("k", "old"); },
     [](CTrovik &t) { t.SetValue("k", 5); }, win32::kYes,
     [](CTrovik &t) {
       return t.GetType("k") == TYPE_INT && IntIs(t.GetValue("k"), 5) && t.GetStr() == 1;
     }},
    {"string key moves to an integer value, No", [](CTrovik &t) { t.SetValue("k", "old"); },
     [](CTrovik &t) { t.SetValue("k", 5); }, win32::kNo,
     [](CTrovik &t) { return t.GetType("k") == TYPE_STR && HoldsText(t.GetValue("k"), "old"); }},
};

void QuestionIsPutAndObeyed() {
  for (const QuestionCase &c : kQuestionCases) {
    CTrovik t;
    CHECK(QuestionsDuring([&] { c.store(t); }) == 0, c.name);
    AnswerWith(c.button);
    CHECK(QuestionsDuring([&] { c.change(t); }) == 1, c.name);
    CHECK(c.expected(t), c.name);
  }
}

// The test runs this host under several locales and names the ANSI code
// page each must give; otherwise the question would be checked under another
// code page than meant.
void CodePageIsTheLocales() {
  char told[16];
  Dword size = GetEnvironmentVariableA("TROVIK_CODE_PAGE", told, sizeof told);
  unsigned expected = 0;
  for (Dword at = 0; at < size && at < sizeof told && told[at] >= '0' && told[at] <= '9'; ++at) {
    expected = expected * 10 + static_cast<unsigned>(told[at] - '0');
  }
  CHECK(expected != 0 && GetACP() == expected, "ANSI code page the test's locale gives");
}

// "key-NNNNN-x": keys that share their first five bytes, made without a C
// runtime.
void NumberedKey(char (&key)[12], int number) {
  const char kPattern[] = "key-00000-x";
  for (int i = 0; i < 12; ++i) key[i] = kPattern[i];
  for (int at = 8; number > 0; --at, number /= 10) key[at] = static_cast<char>('0' + number % 10);
}

int IntKey(int number) { return number % 2 == 0 ? number * 7919 : -number * 104729; }

// Stores of every length up to 40, past the widest group of the DLL's vector
// scan and its overlapping tail: every key is found with its own value, an
// absent one is not, and so after a key from the middle has gone.
void LookupsFindEveryKeyAtEveryLength() {
  const char *where = "lookups at every length";
  char key[12];
  for (int count = 0; count <= 40; ++count) {
    CTrovik t;
    for (int i = 0; i < count; ++i) {
      NumberedKey(key, i);
      t.SetValue(IntKey(i), i);
      t.SetValue(key, i);
    }
    int gone = count / 2;
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < count; ++i) {
        bool present = round == 0 || i != gone;
        NumberedKey(key, i);
        CHECK(present ? IntIs(t.GetValue(IntKey(i)), i) : t.GetValue(IntKey(i)) == nullptr, where);
        CHECK(present ? IntIs(t.GetValue(key), i) : t.GetValue(key) == nullptr, where);
      }
      NumberedKey(key, 99999);
      CHECK(t.GetValue(key) == nullptr && t.GetValue(IntKey(41)) == nullptr, where);
      if (count > 0 && round == 0) {
        NumberedKey(key, gone);
        CHECK(t.DelKey(IntKey(gone)) && t.DelKey(key), where);
      }
    }
  }
}

}  // namespace

void RunTests() {
  CodePageIsTheLocales();
  DestructorReleasesEverything();
  AnswerWith(win32::kNo);  // should a box appear where none may
  StartAnswering();
  StaticTable();
  AutomaticTable();
  HostHeapTable();
  TablesAreIndependent();
  LookupsFindEveryKeyAtEveryLength();
  QuestionIsPutAndObeyed();
  QuestionTakesTheCodePagesForm();
  UndecodableQuestionIsRefused();
  StopAnswering();
}

}  // namespace trovik::test::windows
