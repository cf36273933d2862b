// What the module has in place of a C runtime, tested directly and inside
// Trovik.dll: its allocation operators (module/heap.cpp) and its byte and
// string routines (module/memory.cpp), linked into this host from the same
// objects as into the module. Strings are also given at the very end of a
// committed page, with a page after it that may not be read: a routine that
// reads one byte too many faults there. Built with builtins off, so that
// every call below reaches the routine itself.

#include "Trovik.h"
#include "imports.h"
#include "report.h"
#include "table/bytes.h"
#include "win32.h"

// The module's forms that table/bytes.h does not declare and the compiler
// does not declare itself.
void *operator new(trovik::Size size, const std::nothrow_t &) noexcept;
void operator delete(void *block, trovik::Size size) noexcept;
void operator delete[](void *block, trovik::Size size) noexcept;

extern "C" {
trovik::Size strlen(const char *text);
int strcmp(const char *a, const char *b);
void *memcpy(void *to, const void *from, trovik::Size size);
void *memset(void *to, int byte, trovik::Size size);
}

inline void *operator new(trovik::Size, void *where) noexcept { return where; }

namespace trovik::test::windows {
namespace {

// A module's HeapAlloc and HeapFree routed through here: in Trovik.dll, or
// in this host for the operators linked into it. An allocation made to fail
// goes on to the heap as a request no heap can meet, with the caller's
// flags, so it fails as the heap fails: null, or the system's out-of-memory
// exception where the flags ask for one.
namespace routed {

typedef void *(__stdcall *Allocator)(Handle, Dword, SizeT);
typedef int(__stdcall *Releaser)(Handle, Dword, void *);

const SizeT kImpossible = ~SizeT(0) >> 1;

Allocator realAllocate = nullptr;
Releaser realRelease = nullptr;
int failAfter = -1;  // allocations to let through before the one that fails
bool failed = false;
void *lastReleased = nullptr;
int releases = 0;

void *__stdcall Allocate(Handle heap, Dword flags, SizeT size) {
  if (failAfter >= 0 && failAfter-- == 0) {
    failed = true;
    return realAllocate(heap, flags, kImpossible);
  }
  return realAllocate(heap, flags, size);
}

int __stdcall Release(Handle heap, Dword flags, void *block) {
  lastReleased = block;
  ++releases;
  return realRelease(heap, flags, block);
}

// The allocation `after` allocations from now fails; -1: none.
void FailAfter(int after) {
  failAfter = after;
  failed = false;
}

class Heap {
 public:
  explicit Heap(Handle module)
      : allocate_(module, "KERNEL32.dll", "HeapAlloc", realAllocate, &Allocate),
        release_(module, "KERNEL32.dll", "HeapFree", realRelease, &Release) {
    CHECK(allocate_.routed() && release_.routed(), "the heap routed");
    FailAfter(-1);
  }

 private:
  RoutedImport<Allocator> allocate_;
  RoutedImport<Releaser> release_;
};

}  // namespace routed

// A copy of a string whose terminator is the last byte of a committed page;
// the page after it is reserved with no access.
class PageEdge {
 public:
  static const SizeT kPage = 4096;

  PageEdge()
      : base_(static_cast<char *>(
            VirtualAlloc(nullptr, 2 * kPage, win32::kReserveAndCommit, win32::kReadWrite))) {
    Dword was = 0;
    CHECK(base_ != nullptr && VirtualProtect(base_ + kPage, kPage, win32::kNoAccess, &was) != 0,
          "a page with a no-access page after it");
  }
  ~PageEdge() { VirtualFree(base_, 0, win32::kRelease); }
  PageEdge(const PageEdge &) = delete;
  PageEdge &operator=(const PageEdge &) = delete;

  const char *Place(const char *text) {
    SizeT size = 1;
    while (text[size - 1] != '\0') ++size;
    char *at = base_ + kPage - size;
    for (SizeT i = 0; i < size; ++i) at[i] = text[i];
    return at;
  }

 private:
  char *base_;
};

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

bool Same(const void *a, const char *b) {
  return a != nullptr && strcmp(static_cast<const char *>(a), b) == 0;
}

void StringLength() {
  struct Case {
    const char *text;
    trovik::Size length;
  };
  const Case kCases[] = {{"", 0}, {"a", 1}, {"abc", 3}, {"\xE9\xFF\x01", 3}};
  PageEdge edge;
  for (const Case &c : kCases) {
    CHECK(strlen(c.text) == c.length, c.text);
    CHECK(strlen(edge.Place(c.text)) == c.length, "strlen at the end of a page");
  }
}

void StringCompare() {
  struct Case {
    const char *a;
    const char *b;
    int sign;
  };
  const Case kCases[] = {
      {"", "", 0},        {"abc", "abc", 0},   {"ab", "abc", -1},    {"abc", "ab", 1},
      {"abc", "abd", -1}, {"abd", "abc", 1},   {"a", "b", -1},       {"", "a", -1},
      {"a", "", 1},       {"\x80", "\x7F", 1}, {"\x7F", "\xFF", -1},
  };
  PageEdge left;
  PageEdge right;
  for (const Case &c : kCases) {
    CHECK(Sign(strcmp(c.a, c.b)) == c.sign, c.a);
    CHECK(Sign(strcmp(left.Place(c.a), right.Place(c.b))) == c.sign,
          "strcmp at the ends of two pages");
  }
}

// Exactly `size` bytes written, and the address given back.
void ByteRoutines() {
  const char kFrom[] = "abcdef";
  for (trovik::Size size = 0; size <= 6; size += 3) {
    unsigned char to[8];
    for (unsigned char &byte : to) byte = 0xEE;
    CHECK(memcpy(to, kFrom, size) == to, "memcpy returns its target");
    bool copied = true;
    for (trovik::Size i = 0; i < sizeof to; ++i) {
      copied &= to[i] == (i < size ? static_cast<unsigned char>(kFrom[i]) : 0xEE);
    }
    CHECK(copied, "memcpy copies exactly the bytes asked");

    for (unsigned char &byte : to) byte = 0xEE;
    // Only the value's low byte fills, as the C library's memset does.
    CHECK(memset(to, 0x1A5, size) == to,  // NOLINT(bugprone-suspicious-memset-usage)
          "memset returns its target");
    bool filled = true;
    for (trovik::Size i = 0; i < sizeof to; ++i) filled &= to[i] == (i < size ? 0xA5 : 0xEE);
    CHECK(filled, "memset fills exactly the bytes asked, with the byte of its value");
  }
}

// An allocation form with the heap out of memory, on a thread of its own: a
// form that raises the system's out-of-memory exception ends that thread
// there (OnRaise), one that returns gives back what it returned.
typedef void *(*Form)();

const Dword kNoMemory = 0xC0000017;  // STATUS_NO_MEMORY
Dword raised = 0;
void *returned = nullptr;

long __stdcall OnRaise(ExceptionPointers *exception) {
  raised = exception->record->code;
  ExitThread(0);
}

unsigned __stdcall AllocateWithoutMemory(void *form) {
  routed::FailAfter(0);
  returned = reinterpret_cast<Form>(form)();
  return 0;
}

// Whether the heap was asked and failed.
bool FailingAllocation(Form form) {
  raised = 0;
  returned = &raised;  // neither null nor a block
  void *handler = AddVectoredExceptionHandler(1, &OnRaise);
  Handle thread =
      CreateThread(nullptr, 0, &AllocateWithoutMemory, reinterpret_cast<void *>(form), 0, nullptr);
  if (CHECK(thread != nullptr, "a thread started")) {
    WaitForSingleObject(thread, win32::kInfinite);
    CloseHandle(thread);
  }
  RemoveVectoredExceptionHandler(handler);
  bool failed = routed::failed;
  routed::FailAfter(-1);
  return failed;
}

// The operators as linked into this host, over its own heap.
void AllocationOperators() {
  routed::Heap heap(GetModuleHandleA(nullptr));
  struct Case {
    const char *name;
    Form form;
    bool raises;  // else returns null
  };
  const Case kCases[] = {
      {"new raises", []() -> void * { return operator new(16); }, true},
      {"new[] raises", []() -> void * { return operator new[](16); }, true},
      {"nothrow new returns null", []() -> void * { return operator new(16, std::nothrow); },
       false},
      {"nothrow new[] returns null", []() -> void * { return operator new[](16, std::nothrow); },
       false},
  };
  for (const Case &c : kCases) {
    CHECK(FailingAllocation(c.form), c.name);
    CHECK(c.raises ? raised == kNoMemory : raised == 0 && returned == nullptr, c.name);
  }

  void *single = operator new(8);
  void *array = operator new[](8);
  void *empty = operator new[](0, std::nothrow);
  void *other = operator new(0, std::nothrow);
  CHECK(single != nullptr && array != nullptr && single != array, "blocks of their own");
  CHECK(empty != nullptr && other != nullptr && other != empty,
        "zero bytes get a block of their own");

  struct Release {
    const char *name;
    void (*release)(void *);
    void *block;
  };
  const Release kReleases[] = {
      {"delete", [](void *p) { operator delete(p); }, single},
      {"delete[]", [](void *p) { operator delete[](p); }, array},
      {"sized delete", [](void *p) { operator delete (p, trovik::Size{0}); }, other},
      {"sized delete[]", [](void *p) { operator delete[](p, trovik::Size{1}); }, empty},
  };
  for (const Release &r : kReleases) {
    int before = routed::releases;
    r.release(r.block);
    CHECK(routed::releases == before + 1 && routed::lastReleased == r.block, r.name);
    r.release(nullptr);
    CHECK(routed::releases == before + 1, "null is not given to the heap");
  }
}

// What a host can see of a table without allocating: the counts, and the
// kind and place of the value of every key the cases use. Unchanged when no
// array was replaced.
const int kIntKeys[] = {1, 2, 3, 100, 101};
const char *const kStringKeys[] = {"s1", "s2", "s3", "new"};
const int kProbes = 9;

struct Snapshot {
  int counts[3];
  unsigned char kinds[kProbes];
  void *values[kProbes];
};

Snapshot Take(CTrovik &t) {
  Snapshot s = {{t.GetMax(), t.GetInt(), t.GetStr()}, {}, {}};
  int at = 0;
  for (int key : kIntKeys) {
    s.kinds[at] = t.GetType(key);
    s.values[at++] = t.GetValue(key);
  }
  for (const char *key : kStringKeys) {
    s.kinds[at] = t.GetType(key);
    s.values[at++] = t.GetValue(key);
  }
  return s;
}

bool operator==(const Snapshot &a, const Snapshot &b) {
  bool same =
      a.counts[0] == b.counts[0] && a.counts[1] == b.counts[1] && a.counts[2] == b.counts[2];
  for (int i = 0; i < kProbes; ++i) same &= a.kinds[i] == b.kinds[i] && a.values[i] == b.values[i];
  return same;
}

// Only new keys: no question is put.
void Fill(CTrovik &t) {
  t.SetValue(1, 10);
  t.SetValue(2, "two");
  t.SetValue(3, 30);
  t.SetValue("s1", 1);
  t.SetValue("s2", "two");
  t.SetValue("s3", "three");
}

// Each allocation of each change fails in turn, inside Trovik.dll, until the
// change needs no more: each failure leaves the table exactly as it was, and
// the change then succeeds.
void OutOfMemoryInTheModule() {
  struct Change {
    const char *name;
    bool (*run)(CTrovik &);  // what the call reports; false for SetValue
  };
  const Change kChanges[] = {
      {"new integer key, integer value",
       [](CTrovik &t) {
         t.SetValue(100, 1);
         return false;
       }},
      {"new integer key, string value",
       [](CTrovik &t) {
         t.SetValue(101, "v");
         return false;
       }},
      {"new string key, integer value",
       [](CTrovik &t) {
         t.SetValue("new", 1);
         return false;
       }},
      {"new string key, string value",
       [](CTrovik &t) {
         t.SetValue("new", "v");
         return false;
       }},
      {"integer key removed", [](CTrovik &t) { return t.DelKey(3); }},
      {"string key removed", [](CTrovik &t) { return t.DelKey("s2"); }},
  };
  routed::Heap heap(GetModuleHandleA("Trovik.dll"));
  for (const Change &c : kChanges) {
    int failures = 0;
    for (bool done = false; !done && failures < 16;) {
      CTrovik t;
      Fill(t);
      Snapshot before = Take(t);
      routed::FailAfter(failures);
      bool reported = c.run(t);
      bool failed = routed::failed;
      routed::FailAfter(-1);
      if (failed) {
        ++failures;
        CHECK(Take(t) == before && !reported, c.name);
      } else {
        done = true;
        CHECK(!(Take(t) == before), c.name);
      }
    }
    CHECK(failures > 0 && failures < 16, c.name);
  }

  // A key list that cannot be made is null, and the one before stays.
  const char *where = "key lists without memory";
  CTrovik t;
  Fill(t);
  int *ints = t.GetKeyInt();
  char **strings = t.GetKeyStr();
  int failures = 0;
  for (bool done = false; !done && failures < 16;) {
    routed::FailAfter(failures);
    char **made = t.GetKeyStr();
    done = !routed::failed;
    routed::FailAfter(-1);
    if (!done) {
      ++failures;
      CHECK(made == nullptr && Same(strings[0], "s1") && Same(strings[2], "s3"), where);
    }
  }
  CHECK(failures > 0, where);
  routed::FailAfter(0);
  CHECK(t.GetKeyInt() == nullptr && routed::failed, where);
  routed::FailAfter(-1);
  CHECK(ints[0] == 1 && ints[1] == 3 && ints[2] == 2, where);
}

// The module's routines in use: keys and values that end at the end of a
// page are copied, found and compared without a byte read past them.
void StringsAtTheEndOfAPage() {
  const char *where = "strings at the end of a page";
  PageEdge keyEdge;
  PageEdge valueEdge;
  CTrovik t;
  t.SetValue(keyEdge.Place("edge"), valueEdge.Place("value"));
  t.SetValue(valueEdge.Place("other"), 7);
  CHECK(Same(t.GetValue(keyEdge.Place("edge")), "value"), where);
  CHECK(t.GetType(keyEdge.Place("other")) == TYPE_INT, where);
  CHECK(
      t.GetValue(keyEdge.Place("edg")) == nullptr && t.GetValue(keyEdge.Place("edges")) == nullptr,
      where);
  char **keys = t.GetKeyStr();
  CHECK(keys != nullptr && Same(keys[0], "other") && Same(keys[1], "edge"), where);
  CHECK(t.DelKey(keyEdge.Place("edge")) && t.GetStr() == 1, where);
}

// Tables on separate threads at once, each adding and removing keys of both
// kinds: the module's heap is the process heap, which serialises them.
const int kThreads = 4;
const int kRounds = 400;

unsigned __stdcall Churn(void *result) {
  CTrovik t;
  bool ok = true;
  char key[] = "key-a";
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 16; ++i) {
      key[4] = static_cast<char>('a' + i);
      t.SetValue(key, i);
      t.SetValue(i, key);
    }
    char **keys = t.GetKeyStr();
    ok &= t.GetMax() == 32 && keys != nullptr && Same(keys[15], "key-p");
    for (int i = 0; i < 16; ++i) {
      key[4] = static_cast<char>('a' + i);
      ok &= t.DelKey(key) && t.DelKey(i);
    }
  }
  *static_cast<bool *>(result) = ok && t.GetMax() == 0;
  return 0;
}

void TablesOnSeparateThreads() {
  Handle threads[kThreads];
  bool ok[kThreads] = {};
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = CreateThread(nullptr, 0, &Churn, &ok[i], 0, nullptr);
    CHECK(threads[i] != nullptr, "a thread started");
  }
  for (int i = 0; i < kThreads; ++i) {
    if (threads[i] == nullptr) continue;
    WaitForSingleObject(threads[i], win32::kInfinite);
    CloseHandle(threads[i]);
    CHECK(ok[i], "a table on a thread of its own");
  }
}

}  // namespace

void RunTests() {
  StringLength();
  StringCompare();
  ByteRoutines();
  AllocationOperators();
  OutOfMemoryInTheModule();
  StringsAtTheEndOfAPage();
  TablesOnSeparateThreads();
}

}  // namespace trovik::test::windows
