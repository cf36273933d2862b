// A host of the installed library: stores 7 = 1, then replaces it with 2,
// which asks the person at the terminal, and prints what the table holds.
#include <Trovik.h>

#include <cstdio>

int main() {
  CTrovik table;
  table.SetValue(7, 1);
  table.SetValue(7, 2);
  std::printf("7 = %d\n", *static_cast<int *>(table.GetValue(7)));
  return 0;
}
