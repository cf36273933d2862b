// A host of the shipped library: stores 7 = 1, then 7 = 2, which puts the
// question, and reports what the table holds afterwards and what its standard
// input carried, so a test sees the answer and that the question left the
// host's input alone. A line written before the question stays in stdio's
// buffer while it is open, as a host's output often does.

#include <Trovik.h>

#include <cstdio>

int main() {
  CTrovik table;
  table.SetValue(7, 1);
  std::printf("asking\n");
  table.SetValue(7, 2);
  const int *value = static_cast<const int *>(table.GetValue(7));
  std::printf("value %d\nstdin ", value != nullptr ? *value : -1);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) std::putchar(c);
  return 0;
}
