// The public header must stand alone and stay warning-free for hosts.
#include "Trovik.h"

int main() {
  CTrovik *table = 0;  // NOLINT(modernize-use-nullptr): also compiled as C++98
  unsigned char kinds[] = {TYPE_NONE, TYPE_INT, TYPE_STR};
  return table == 0 ? kinds[0] : 1;  // NOLINT(modernize-use-nullptr)
}
