// What a C runtime's startup would do for the test hosts, and no more: run the
// initializers of objects in static storage, call the host's tests, run the
// exit handlers those objects registered, and end the process with the
// tests' exit code.

#include "report.h"
#include "win32.h"

namespace trovik::test::windows {
void RunTests();  // each host program defines its tests
}  // namespace trovik::test::windows

namespace {

typedef void(__cdecl *Handler)();

// The compiler puts a pointer to each dynamic initializer in .CRT$XCU; the
// linker sorts the .CRT$XC* sections by name, so these two bracket them.
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) const Handler firstInitializer = nullptr;
__declspec(allocate(".CRT$XCZ")) const Handler lastInitializer = nullptr;

const int kMaxExitHandlers = 32;
Handler exitHandlers[kMaxExitHandlers];
int exitHandlerCount = 0;

void RunInitializers() {
  for (const Handler *at = &firstInitializer + 1; at < &lastInitializer; ++at) {
    if (*at != nullptr) (*at)();
  }
}

void RunExitHandlers() {
  while (exitHandlerCount > 0) exitHandlers[--exitHandlerCount]();
}

}  // namespace

// Registers the destructor of an object in static storage.
extern "C" int __cdecl atexit(Handler handler) {
  if (exitHandlerCount == kMaxExitHandlers) return -1;
  exitHandlers[exitHandlerCount++] = handler;
  return 0;
}

extern "C" void HostStart() {
  RunInitializers();
  trovik::test::windows::RunTests();
  int code = trovik::test::windows::FinishReport();
  RunExitHandlers();
  ExitProcess(static_cast<unsigned>(code));
}
