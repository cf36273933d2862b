#!/bin/sh
# Runs a host of the shipped library through $TROVIK_TEST_WRAPPER (valgrind,
# for instance; unset runs it plainly), in a session of its own with no
# controlling terminal (and, as every test, no display), so that every
# question is refused instead of waiting for a person.
# shellcheck disable=SC2086  # the wrapper is a command line of its own
exec setsid --wait $TROVIK_TEST_WRAPPER "$@"
