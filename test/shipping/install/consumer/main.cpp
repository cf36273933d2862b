// A host as the README shows it: built against an installed Trovik, and by a
// parent project that builds Trovik as part of itself.
#include <Trovik.h>

#include <cstdio>

int main() {
  CTrovik table;               // in the host's own storage
  table.SetValue(7, "seven");  // new keys are added without a question
  table.SetValue("answer", 42);
  if (table.GetType("answer") == TYPE_INT)
    std::printf("%s %d\n", static_cast<char *>(table.GetValue(7)),
                *static_cast<int *>(table.GetValue("answer")));
  return table.GetMax() == 2 ? 0 : 1;
}  // the destructor releases everything the table holds
