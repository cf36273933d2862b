#!/bin/sh
# Runs a host of the shipped library through $TROVIK_TEST_WRAPPER (valgrind,
# for instance; unset runs it plainly), in a session of its own with no
# controlling terminal, so that every question is refused instead of waiting
# for a person.
exec setsid --wait $TROVIK_TEST_WRAPPER "$@"
