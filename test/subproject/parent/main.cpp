// A host of the parent project, compiled in the parent's own C++11.
#include <Trovik.h>

#include <cstdio>

static_assert(__cplusplus == 201103L, "the parent's language mode was changed");

int main() {
  CTrovik table;
  table.SetValue(7, "seven");
  table.SetValue("answer", 42);
  std::printf("%s %d\n", static_cast<char *>(table.GetValue(7)),
              *static_cast<int *>(table.GetValue("answer")));
  return table.GetMax() == 2 ? 0 : 1;
}
