#!/usr/bin/env bash
# Checks the ELF headers of shipped binaries for the hardening they are built
# with: full RELRO (GNU_RELRO segment, bound at start), the stack protector,
# no text relocations, and position-independent programs.
set -euo pipefail
status=0
fail() { echo "$1: $2"; status=1; }

for file in "$@"; do
  dynamic=$(readelf -d -W "$file")
  grep -q GNU_RELRO <<<"$(readelf -l -W "$file")" || fail "$file" "no GNU_RELRO segment"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "$file" "not bound now"
  grep -q TEXTREL <<<"$dynamic" && fail "$file" "text relocations"
  grep -q ' U __stack_chk_fail' <<<"$(nm -D "$file")" || fail "$file" "no stack protector"
  if [ "$(readelf -h "$file" | awk '/Type:/ {print $2}')" = EXEC ]; then
    fail "$file" "not position-independent"
  fi
done
[ "$status" -eq 0 ] && echo "hardened: $*"
exit "$status"
