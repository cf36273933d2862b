// Loading and unloading Trovik.dll with no table: the entry point succeeds
// for attach and detach, the exports are found by name, and by the ordinals
// of their places in cmake/exports.txt, and the module goes away again.

#include "report.h"
#include "win32.h"

namespace trovik::test::windows {
namespace {

const char kModule[] = "Trovik.dll";
// The first and the last member of the list, by their decorated names in
// this build's C++ ABI.
#if defined(_WIN64)
const char kConstructor[] = "??0CTrovik@@QEAA@XZ";
const char kLastMember[] = "?DelKey@CTrovik@@QEAA_NPEBD@Z";
#else
const char kConstructor[] = "??0CTrovik@@QAE@XZ";
const char kLastMember[] = "?DelKey@CTrovik@@QAE_NPBD@Z";
#endif
const unsigned kLastOrdinal = 17;

// GetProcAddress takes an ordinal in place of a name (MAKEINTRESOURCE).
void *ByOrdinal(Handle module, unsigned ordinal) {
  const char *name = reinterpret_cast<const char *>(  // NOLINT(performance-no-int-to-ptr)
      static_cast<SizeT>(ordinal));
  return GetProcAddress(module, name);
}

void LoadAndFree(const char *where) {
  CHECK(GetModuleHandleA(kModule) == nullptr, where);
  Handle module = LoadLibraryA(kModule);
  if (!CHECK(module != nullptr, where)) return;
  void *constructor = GetProcAddress(module, kConstructor);
  void *last = GetProcAddress(module, kLastMember);
  CHECK(constructor != nullptr && ByOrdinal(module, 1) == constructor, where);
  CHECK(last != nullptr && ByOrdinal(module, kLastOrdinal) == last, where);
  CHECK(ByOrdinal(module, kLastOrdinal + 1) == nullptr, where);
  CHECK(GetProcAddress(module, "DllMain") == nullptr, where);
  CHECK(FreeLibrary(module) != 0, where);
  CHECK(GetModuleHandleA(kModule) == nullptr, where);
}

}  // namespace

void RunTests() {
  LoadAndFree("first load");
  LoadAndFree("second load");
}

}  // namespace trovik::test::windows
