#!/usr/bin/env bash
# Drives trovik-shell with a script and compares what it prints. The shell
# runs in a session of its own with no display, so it has no terminal or
# desktop to ask: every replacement is refused, as it must be when the
# question cannot be put. TROVIK_TEST_WRAPPER (e.g. valgrind) prefixes it.
set -euo pipefail
shell=$1
cases=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2086  # the wrapper is a command line of its own
env -u DISPLAY -u WAYLAND_DISPLAY setsid -w ${TROVIK_TEST_WRAPPER:-} "$shell" \
  <"$cases/session.in" >"$work/out" 2>"$work/err.all"
grep -v '^==[0-9]*==' "$work/err.all" >"$work/err" || true  # valgrind's own lines
diff -u "$cases/session.out" "$work/out"
diff -u "$cases/session.err" "$work/err"
echo "shell session: output as expected"
