// Faults a thread of a host raises, for the tests of the terminal question
// (terminal_test.cpp, and the shipped library's test host): each ends the
// process with the signal question_cases.def names, at its default action.
// The faults themselves, not the sanitizers' reports of them.

#ifndef TROVIK_TEST_QUESTION_FAULTS_H
#define TROVIK_TEST_QUESTION_FAULTS_H

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

namespace trovik::test::question {

inline void Segfault() {
  volatile int *volatile nowhere = nullptr;
  *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the fault itself
}

inline void BusError() {
  FILE *empty = tmpfile();
  void *page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0);
  if (page == MAP_FAILED) abort();
  static_cast<volatile char *>(page)[0];  // past the end of the file
}

__attribute__((no_sanitize("integer-divide-by-zero"))) inline void DivisionByZero() {
  volatile int one = 1;
  volatile int zero = 0;
  volatile int quotient = one / zero;  // NOLINT(clang-analyzer-core.DivideZero): the fault itself
  (void)quotient;
}

inline void IllegalInstruction() { __builtin_trap(); }

inline void Abort() { abort(); }  // puts the default action back itself, and raises again

struct Fault {
  const char *kind;
  int signal;
  void (*raise)();
};

inline constexpr Fault kFaults[] = {
#define QUESTION_FAULT(kind, signal, raise) {#kind, signal, raise},
#include "test/question/question_cases.def"
};

}  // namespace trovik::test::question

#endif  // TROVIK_TEST_QUESTION_FAULTS_H
