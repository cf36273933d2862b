// A host of the shipped libtrovik.so.1, linked as any host would link it, and
// run with no terminal, so that every question is refused. It calls every
// exported member and checks each result; run under valgrind memcheck it
// shows that the library itself neither leaks nor touches memory it must not.

#include <Trovik.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

int failures = 0;

void Check(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "shipped host: %s\n", what);
  ++failures;
}

int IntAt(CTrovik &t, int key) { return *static_cast<int *>(t.GetValue(key)); }
const char *TextAt(CTrovik &t, const char *key) { return static_cast<char *>(t.GetValue(key)); }

// Every member on a table in automatic storage, ended by its scope.
void EveryMember() {
  CTrovik t;
  t.SetValue(1, 10);
  t.SetValue(2, "two");
  t.SetValue("three", 3);
  t.SetValue("four", "4");
  Check(t.GetMax() == 4 && t.GetInt() == 2 && t.GetStr() == 2, "counts");

  t.SetValue(1, 11);  // each of these asks, and is refused
  t.SetValue(1, "one");
  t.SetValue("four", "5");
  t.SetValue("four", 5);
  Check(IntAt(t, 1) == 10 && t.GetType(1) == TYPE_INT, "a refused question changes nothing");
  Check(std::strcmp(TextAt(t, "four"), "4") == 0 && t.GetType("four") == TYPE_STR,
        "a refused question changes no string");
  Check(std::strcmp(static_cast<char *>(t.GetValue(2)), "two") == 0, "GetValue(int)");
  Check(*static_cast<int *>(t.GetValue("three")) == 3, "GetValue(const char *)");
  Check(t.GetValue(3) == nullptr && t.GetType("five") == TYPE_NONE, "absent keys");

  int *ints = t.GetKeyInt();
  char **strs = t.GetKeyStr();
  Check(ints[0] == 1 && ints[1] == 2, "GetKeyInt");
  Check(std::strcmp(strs[0], "three") == 0 && std::strcmp(strs[1], "four") == 0, "GetKeyStr");
  strs = t.GetKeyStr();  // releases the first list
  Check(std::strcmp(strs[1], "four") == 0, "GetKeyStr again");

  Check(t.DelKey(2) && !t.DelKey(2), "DelKey(int)");
  Check(t.DelKey("four") && !t.DelKey("four"), "DelKey(const char *)");
  Check(t.GetMax() == 2, "counts after removals");
}

// A table in storage of the host's own, ended by an explicit destructor call.
void HostStorage() {
  alignas(CTrovik) unsigned char storage[sizeof(CTrovik)];
  CTrovik *t = new (storage) CTrovik;
  t->SetValue("k", "v");
  Check(t->GetKeyStr() != nullptr, "a list before the end");
  t->~CTrovik();
}

// A table from the library's heap, ended by delete through the destructor.
void LibraryHeap() {
  CTrovik *t = new CTrovik;
  t->SetValue(7, "seven");
  Check(t->GetKeyInt() != nullptr, "a list before the end");
  delete t;
}

}  // namespace

int main() {
  EveryMember();
  HostStorage();
  LibraryHeap();
  if (failures == 0) std::printf("shipped host: every member behaves\n");
  return failures == 0 ? 0 : 1;
}
