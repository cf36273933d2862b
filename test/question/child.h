// A child process for a piece of the question: what it changes of its
// environment, its signal actions and its terminal, and a failure it causes,
// reach no other test. It tells the test what it saw in one fixed-size report
// through a pipe.

#ifndef TROVIK_TEST_QUESTION_CHILD_H
#define TROVIK_TEST_QUESTION_CHILD_H

#include <stddef.h>
#include <sys/types.h>

#include <bitset>
#include <functional>

namespace trovik::test::question {

// How long a test waits for a child before it gives up on it.
inline constexpr int kWaitMs = 30 * 1000;

long MillisecondsNow();

// The descriptors open in this process, by number. Taken without allocating,
// so that a child may take it while its allocations are watched, and in a
// signal handler.
std::bitset<1024> OpenDescriptors();

class Child {
 public:
  // Forks. The child runs `run` with the write end of the report pipe; `run`
  // ends the child, by ExitReporting.
  explicit Child(const std::function<void(int report)> &run);
  ~Child();  // kills the child if it is still there, and reaps it
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  pid_t pid() const { return pid_; }
  int status() const { return status_; }  // as waitpid gave it, once Finish has

  // Reads `size` bytes the child writes before its report, waiting for them.
  bool Read(void *bytes, size_t size);
  // Whether the child has reported, or ended without a report.
  bool Ended() const;
  // Waits for the report, calling `meanwhile` between looks at the pipe, then
  // reaps the child, killed first if it gave no report in time (it hangs, or
  // ended without one). False without a whole report.
  bool Finish(void *report, size_t size, const std::function<void()> &meanwhile = nullptr);

 private:
  pid_t pid_ = -1;
  int report_ = -1;  // read end
  int status_ = 0;
};

// In the child: writes the report and ends, with status 0 where it was
// written whole.
[[noreturn]] void ExitReporting(int report, const void *bytes, size_t size);

}  // namespace trovik::test::question

#endif  // TROVIK_TEST_QUESTION_CHILD_H
