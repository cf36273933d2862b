// Loading and unloading Trovik.dll with no table: the entry point succeeds
// for attach and detach, the exports are found by name, and the module goes
// away again.

#include "report.h"
#include "win32.h"

namespace {

const char kModule[] = "Trovik.dll";
const char kConstructor[] = "??0CTrovik@@QAE@XZ";

void LoadAndFree(const char *where) {
  CHECK(GetModuleHandleA(kModule) == 0, where);
  Handle module = LoadLibraryA(kModule);
  if (!CHECK(module != 0, where)) return;
  CHECK(GetProcAddress(module, kConstructor) != 0, where);
  CHECK(GetProcAddress(module, "DllMain") == 0, where);
  CHECK(FreeLibrary(module) != 0, where);
  CHECK(GetModuleHandleA(kModule) == 0, where);
}

}  // namespace

void RunTests() {
  LoadAndFree("first load");
  LoadAndFree("second load");
}
