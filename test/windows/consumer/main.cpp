// A host built against an installed Trovik through find_package(Trovik). The
// exit code tells which check failed.
#include <Trovik.h>

static_assert(sizeof(CTrovik) == (sizeof(void *) == 8 ? 120 : 68), "the layout hosts allocate");

extern "C" int ConsumerStart() {
  CTrovik table;               // in the host's own storage
  table.SetValue(7, "seven");  // new keys are added without a question
  table.SetValue("answer", 42);
  if (table.GetMax() != 2 || table.GetInt() != 1 || table.GetStr() != 1) return 1;
  if (table.GetType("answer") != TYPE_INT || *static_cast<int *>(table.GetValue("answer")) != 42)
    return 2;
  const char *seven = static_cast<const char *>(table.GetValue(7));
  if (seven == nullptr || seven[0] != 's' || seven[5] != '\0') return 3;
  return table.DelKey(7) && table.GetMax() == 1 ? 0 : 4;
}  // the destructor releases everything the table holds
