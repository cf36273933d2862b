#!/usr/bin/env bash
# The shared library exports exactly the members of the export list and
# CTrovik's vtable and type info: every one of them, and nothing else.
#   exports.sh LIBRARY cmake/exports.txt
set -euo pipefail
library=$1
list=$2
# Constructors and destructors come in several variants of one name.
exports=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt | sort -u)
expected=$( (grep -v '^#' "$list"; printf '%s\n' 'vtable for CTrovik' 'typeinfo for CTrovik' \
  'typeinfo name for CTrovik') | sort -u)
if [ "$exports" != "$expected" ]; then
  echo "exports differ from $list (< exported, > expected):"
  diff <(echo "$exports") <(echo "$expected") || true
  exit 1
fi
echo "exports: $(wc -l <<<"$exports") symbols, as listed"
