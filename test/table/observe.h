// A table's whole observable state as one line of text, so that a test can
// compare states at a glance. Integer keys first, then string keys; each in
// GetKeyInt/GetKeyStr order, with `|` where the integer-valued keys end and
// the string-valued ones begin:
//
//   ints [1=10 2=20 | 5="a"] strs ["x"=1 | "y"="b"]
//
// Counts that disagree with the lists, a key whose type and position
// disagree, or a value that GetValue cannot find, show up as text too.

#ifndef TROVIK_TEST_OBSERVE_H
#define TROVIK_TEST_OBSERVE_H

#include <string>

#include "Trovik.h"

namespace trovik::test {

std::string Describe(CTrovik &table);

// A string shown as the state shows it: quoted, with bytes outside printable
// ASCII as \xNN.
std::string Quoted(const char *s);

}  // namespace trovik::test

#endif  // TROVIK_TEST_OBSERVE_H
