// A host of Trovik.dll built with packing of its own (/Zp, #pragma pack): the
// program of test/shipping/header/packed_tables.cpp over tables in its
// storage, the bytes after each checked. Prints the size it sees of a table.

#include "packed_tables.h"
#include "report.h"
#include "win32.h"

namespace trovik::test::windows {
namespace {

bool Check(bool ok, const char *what) { return CountCheck(ok, what, "packed host"); }

void *Allocate(packed_tables::Size size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void Release(void *block) { HeapFree(GetProcessHeap(), 0, block); }

}  // namespace

void RunTests() {
  char line[96];
  wsprintfA(line, "sizeof(CTrovik) %u, a pointer after a char at %u",
            static_cast<unsigned>(packed_tables::TableSize()),
            static_cast<unsigned>(packed_tables::PointerAlignment()));
  ReportLine(line);
  packed_tables::Run({Check, Allocate, Release});
}

}  // namespace trovik::test::windows
