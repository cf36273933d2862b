#!/usr/bin/env bash
# Drives trovik-shell with a script, piped and then as its FILE, and with the
# README's transcript, and compares what it prints. The shell runs in a
# session of its own with no display, so it has no terminal or desktop to
# ask: every replacement is refused, as it must be when the question cannot
# be put. TROVIK_TEST_WRAPPER (e.g. valgrind) prefixes it.
set -euo pipefail
shell=$1
cases=$2
# shellcheck source=test/common/scratch.sh
. "$(dirname "$0")/../common/scratch.sh"

# Runs the shell with the given arguments and standard input, expecting the
# given exit status.
run() {
  local expected=$1 input=$2 status=0
  shift 2
  # shellcheck disable=SC2086  # the wrapper is a command line of its own
  setsid -w ${TROVIK_TEST_WRAPPER:-} "$shell" "$@" \
    <"$input" >"$work/out" 2>"$work/err.all" || status=$?
  grep -v '^==[0-9]*==' "$work/err.all" >"$work/err" || true  # valgrind's own lines
  if [[ $status != "$expected" ]]; then
    echo "exit status $status, not $expected" >&2
    return 1
  fi
}

# The script has failing commands, so its exit status is 1.
run 1 "$cases/session.in"
diff -u "$cases/session.out" "$work/out"
diff -u "$cases/session.err" "$work/err"

# From FILE the same replies, and each error names the file and its line.
run 1 /dev/null "$cases/session.in"
diff -u "$cases/session.out" "$work/out"
prefix="$cases/session.in:[0-9]+: "
if grep -Evq "^$prefix" "$work/err"; then
  echo "an error without its file and line:" >&2
  cat "$work/err" >&2
  exit 1
fi
sed -E "s|^$prefix||" "$work/err" | diff -u "$cases/session.err" -

# The README's shell transcript: what is typed after its prompts gives the
# lines it shows.
awk '/^```text$/ { inside = 1; block = ""; shell = 0; next }
  inside && /^```$/ { inside = 0; if (shell) printf "%s", block; next }
  inside { block = block $0 "\n"; if (/^trovik> /) shell = 1 }' \
  "$cases/../../README.md" >"$work/transcript"
sed -n 's/^trovik> //p' "$work/transcript" >"$work/typed"
if [[ ! -s $work/typed ]]; then
  echo "no shell transcript found in the README" >&2
  exit 1
fi
run 0 "$work/typed"
grep -v '^trovik> ' "$work/transcript" | diff -u - "$work/out"
echo "shell session: output as expected, piped and from FILE, and as the README shows"
