/*
 * Counts passed and failed checks, prints each failure as it happens, and sums up in a final line
 * and a 0 or 1 result.
 */
#include "report.h"

#include "win32.h"

namespace trovik::test::windows {
namespace {

int passed = 0;
int failed = 0;

}  // namespace

void ReportLine(const char *text) {
  char line[512];
  int size = wsprintfA(line, "%.500s\n", text);  // fits the buffer
  Dword written = 0;
  WriteFile(GetStdHandle(win32::kStdOutput), line, static_cast<Dword>(size), &written, nullptr);
}

bool CountCheck(bool ok, const char *what, const char *where) {
  // Atomic, so checks made on several threads at once lose no count.
  __atomic_fetch_add(ok ? &passed : &failed, 1, __ATOMIC_SEQ_CST);
  if (!ok) {
    char line[512];
    // Each part bounded, so the line fits the buffer.
    wsprintfA(line, "FAILED %.200s: %.200s", where, what);
    // At most 7 + 200 + 2 + 200 = 409 characters, so ReportLine's cut at 500 drops nothing.
    ReportLine(line);
  }
  return ok;
}

int FinishReport() {
  char line[64];
  // Read once, so the printed count and the result agree.
  int failures = __atomic_load_n(&failed, __ATOMIC_SEQ_CST);
  wsprintfA(line, "%d passed, %d failed", __atomic_load_n(&passed, __ATOMIC_SEQ_CST), failures);
  ReportLine(line);
  return failures == 0 ? 0 : 1;
}

}  // namespace trovik::test::windows
