// A plug-in that uses the table: loaded at run time by trovik_plugin_host,
// linked with libtrovik.so.1 or with libtrovik.a.

#include <Trovik.h>

// Stores 7 = 1, then 7 = 2, which puts the question; the value afterwards.
extern "C" __attribute__((visibility("default"))) int trovik_plugin_ask() {
  CTrovik table;
  table.SetValue(7, 1);
  table.SetValue(7, 2);
  const int *value = static_cast<const int *>(table.GetValue(7));
  return value != nullptr ? *value : -1;
}
