#!/usr/bin/env bash
# trovik-shell's command line: each case below runs the shell with its
# arguments and standard input and checks the exit status and what went to
# standard output and standard error, each an extended regular expression
# over the text less its last newline ('^$' for nothing). Like run.sh, the
# shell has no display and no terminal, so every replacement is refused.
# TROVIK_TEST_WRAPPER (e.g. valgrind) prefixes it.
set -euo pipefail
shell=$(realpath "$1")
version=$2
# shellcheck source=test/common/scratch.sh
. "$(dirname "$0")/../common/scratch.sh"
cd "$work"

printf 'set 1 1\nset 1 2\nget 1\n' >good.in
printf 'set 1 "a"\r\nget 1\r\n' >crlf.in
printf 'set 1 1\nbogus\nget 1\n' >failing.in
printf 'count\n' >--help
printf 'set 9 9\nyes\n' >other.in  # what standard input carries where FILE is read

printf 'bogus\nquit\nset 1 1\n' >quit.in
printf 'set 1 1\nexit\nset 2 2\n' >exit.in
printf '\xEF\xBB\xBFset 1 1\nget 1\n' >marked.in
printf 'get 1\n\xEF\xBB\xBFset 1 1\n' >marked-later.in
mkdir directory

line=$'[^\n]*'  # one line of text, in the patterns below
usage="
usage: trovik-shell \[FILE\]
$line
Try trovik-shell --help.\$"
failed=0

# expect NAME STATUS STDOUT STDERR STDIN ARGUMENT...; STDIN "closed" runs the
# shell with standard input closed; standard output goes to $to where it is set.
expect() {
  local name=$1 status=$2 out=$3 err=$4 in=$5
  shift 5
  local got=0
  : >out
  # shellcheck disable=SC2086  # the wrapper is a command line of its own
  if [[ $in == closed ]]; then
    setsid -w ${TROVIK_TEST_WRAPPER:-} "$shell" "$@" <&- >"${to:-out}" 2>err.all || got=$?
  else
    setsid -w ${TROVIK_TEST_WRAPPER:-} "$shell" "$@" <"$in" >"${to:-out}" 2>err.all || got=$?
  fi
  grep -v '^==[0-9]*==' err.all >err || true  # valgrind's own lines
  local problems=()
  [[ $got == "$status" ]] || problems+=("exit status $got, not $status")
  [[ $(<out) =~ $out ]] || problems+=("standard output: $(<out)")
  [[ $(<err) =~ $err ]] || problems+=("standard error: $(<err)")
  if ((${#problems[@]})); then
    failed=1
    printf 'FAILED %s:\n' "$name"
    printf '  %s\n' "${problems[@]}"
  else
    printf 'ok %s\n' "$name"
  fi
}

expect "--help shows the usage and exit statuses" 0 \
  '^usage: trovik-shell \[FILE\].*Exit status: 0 .* 1 .* 2 .*' '^$' /dev/null --help
expect "--help wins over what follows" 0 '^usage: ' '^$' /dev/null --help --bogus extra
expect "--version shows the project's version" 0 "^trovik-shell ${version//./\\.}$" '^$' /dev/null --version
expect "an unknown option is a usage error" 2 '^$' \
  "^trovik-shell: unknown option \"--bogus\"$usage" /dev/null --bogus
expect "a short unknown option too" 2 '^$' "^trovik-shell: unknown option \"-x\"$usage" /dev/null -x
expect "two files are a usage error" 2 '^$' "^trovik-shell: more than one FILE$usage" \
  /dev/null good.in failing.in
expect "FILE runs as typed; the question is not put to standard input" 0 \
  '^1 = 1 \(int\)
1 = 1 \(int\) \(unchanged\)
1 = 1 \(int\)$' '^$' other.in good.in
expect "a failed command in FILE: status 1, its file and line named" 1 \
  '^1 = 1 \(int\)
1 = 1 \(int\)$' '^failing\.in:2: error: unknown command "bogus" \(try help\)$' /dev/null failing.in
expect "a failed command in a pipe: status 1" 1 '^1 = 1 \(int\)
1 = 1 \(int\)$' '^error: unknown command "bogus" \(try help\)$' failing.in
expect "a pipe of good commands: status 0" 0 '^1 = 1' '^$' good.in
expect "a FILE with CRLF line ends reads as without the CRs" 0 '^1 = "a" \(string\)
1 = "a" \(string\)$' '^$' /dev/null crlf.in
expect "- is standard input" 1 '^1 = 1' '^error: unknown command' failing.in -
expect "after --, an argument is a FILE" 0 '^0 entries' '^$' /dev/null -- --help
expect "quit ends FILE; the status still tells of the failure" 1 '^$' '^quit\.in:1: error' \
  /dev/null quit.in
expect "exit ends FILE as quit does" 0 '^1 = 1 \(int\)$' '^$' /dev/null exit.in
expect "a FILE that cannot be opened" 2 '^$' \
  '^trovik-shell: cannot open missing\.in: No such file or directory$' /dev/null missing.in
expect "a FILE that cannot be read" 2 '^$' \
  '^trovik-shell: cannot read directory: Is a directory$' /dev/null directory
expect "standard input that is a directory" 2 '^$' \
  '^trovik-shell: cannot read standard input: Is a directory$' directory
expect "- that is a directory" 2 '^$' \
  '^trovik-shell: cannot read standard input: Is a directory$' directory -
expect "standard input closed" 2 '^$' \
  '^trovik-shell: cannot read standard input: Bad file descriptor$' closed
expect "a byte order mark before FILE's first command is skipped" 0 '^1 = 1 \(int\)
1 = 1 \(int\)$' '^$' /dev/null marked.in
expect "and before standard input's" 0 '^1 = 1 \(int\)
1 = 1 \(int\)$' '^$' marked.in
expect "but is a byte like any other later on" 1 '^1: not found$' \
  "^marked-later\\.in:2: error: unknown command \"$(printf '\xEF\xBB\xBF')set\"" /dev/null marked-later.in
expect "a FILE's name is shown escaped" 2 '^$' \
  '^trovik-shell: cannot open bad\\x1B\[2Jname: ' /dev/null $'bad\e[2Jname'
if [ -w /dev/full ]; then
  to=/dev/full expect "replies that cannot be written" 2 '^$' \
    '^trovik-shell: cannot write standard output$' good.in
  to=/dev/full expect "--version that cannot be written" 2 '^$' '^trovik-shell: cannot write' \
    /dev/null --version
fi
exit "$failed"
