// Whether a terminal's mode is the one a host left: the question tests run
// in a child of the test and in the shipped test host alike.

#ifndef TROVIK_TEST_QUESTION_SAME_MODE_H
#define TROVIK_TEST_QUESTION_SAME_MODE_H

#include <string.h>
#include <termios.h>

namespace trovik::test::question {

// The same in every field a host sets, its line speeds included.
inline bool SameMode(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace trovik::test::question

#endif  // TROVIK_TEST_QUESTION_SAME_MODE_H
