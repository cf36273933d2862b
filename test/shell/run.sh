#!/usr/bin/env bash
# Drives trovik-shell with a script, piped and then as its FILE, and compares
# what it prints. The shell runs in a session of its own with no display, so
# it has no terminal or desktop to ask: every replacement is refused, as it
# must be when the question cannot be put. TROVIK_TEST_WRAPPER (e.g.
# valgrind) prefixes it.
set -euo pipefail
shell=$1
cases=$2
# shellcheck source=test/scratch.sh
. "$(dirname "$0")/../scratch.sh"

# Runs the shell with the given arguments and standard input; the script has
# failing commands, so the exit status must be 1.
run() {
  local input=$1 status=0
  shift
  # shellcheck disable=SC2086  # the wrapper is a command line of its own
  env -u DISPLAY -u WAYLAND_DISPLAY setsid -w ${TROVIK_TEST_WRAPPER:-} "$shell" "$@" \
    <"$input" >"$work/out" 2>"$work/err.all" || status=$?
  grep -v '^==[0-9]*==' "$work/err.all" >"$work/err" || true  # valgrind's own lines
  if [[ $status != 1 ]]; then
    echo "exit status $status, not 1" >&2
    return 1
  fi
}

run "$cases/session.in"
diff -u "$cases/session.out" "$work/out"
diff -u "$cases/session.err" "$work/err"

# From FILE the same replies, and each error names the file and its line.
run /dev/null "$cases/session.in"
diff -u "$cases/session.out" "$work/out"
prefix="$cases/session.in:[0-9]+: "
if grep -Evq "^$prefix" "$work/err"; then
  echo "an error without its file and line:" >&2
  cat "$work/err" >&2
  exit 1
fi
sed -E "s|^$prefix||" "$work/err" | diff -u "$cases/session.err" -
echo "shell session: output as expected, piped and from FILE"
