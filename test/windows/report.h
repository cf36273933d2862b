// Checks and their report, written to standard output without a C runtime.
// The last line is "N passed, M failed". Safe to call from several threads.

#ifndef TROVIK_TEST_WINDOWS_REPORT_H
#define TROVIK_TEST_WINDOWS_REPORT_H

namespace trovik::test::windows {

// Writes one line.
void ReportLine(const char *text);

// Counts a check; a failed one is reported with `what` and the case it
// belongs to.
bool CountCheck(bool ok, const char *what, const char *where);

// Prints the summary line and returns the exit code: 0 only when all passed.
int FinishReport();

}  // namespace trovik::test::windows

#define CHECK(condition, where) \
  ::trovik::test::windows::CountCheck((condition), #condition, (where))

#endif  // TROVIK_TEST_WINDOWS_REPORT_H
