// Loading and unloading Trovik.dll with no table: the entry point succeeds
// for attach and detach, the exports are found by name, and the module goes
// away again.

#include "report.h"
#include "win32.h"

namespace {

const char kModule[] = "Trovik.dll";
// The constructor's decorated name in this build's C++ ABI.
#if defined(_WIN64)
const char kConstructor[] = "??0CTrovik@@QEAA@XZ";
#else
const char kConstructor[] = "??0CTrovik@@QAE@XZ";
#endif

void LoadAndFree(const char *where) {
  CHECK(GetModuleHandleA(kModule) == nullptr, where);
  Handle module = LoadLibraryA(kModule);
  if (!CHECK(module != nullptr, where)) return;
  CHECK(GetProcAddress(module, kConstructor) != nullptr, where);
  CHECK(GetProcAddress(module, "DllMain") == nullptr, where);
  CHECK(FreeLibrary(module) != 0, where);
  CHECK(GetModuleHandleA(kModule) == nullptr, where);
}

}  // namespace

void RunTests() {
  LoadAndFree("first load");
  LoadAndFree("second load");
}
