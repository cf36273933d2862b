#!/usr/bin/env bash
# The shared library exports CTrovik's members, vtable and type info, and
# nothing else; and every public member is among them.
set -euo pipefail
library=$1
exports=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt)
stray=$(grep -v 'CTrovik' <<<"$exports" || true)
[ -z "$stray" ] || { echo "exported beyond CTrovik:"; echo "$stray"; exit 1; }
for member in 'CTrovik::CTrovik()' 'CTrovik::~CTrovik()' 'CTrovik::SetValue(int, int)' \
  'CTrovik::SetValue(int, char const\*)' 'CTrovik::SetValue(char const\*, char const\*)' \
  'CTrovik::SetValue(char const\*, int)' 'CTrovik::GetValue(int)' 'CTrovik::GetValue(char const\*)' \
  'CTrovik::GetMax()' 'CTrovik::GetType(int)' 'CTrovik::GetType(char const\*)' 'CTrovik::GetInt()' \
  'CTrovik::GetStr()' 'CTrovik::GetKeyInt()' 'CTrovik::GetKeyStr()' 'CTrovik::DelKey(int)' \
  'CTrovik::DelKey(char const\*)' 'vtable for CTrovik' 'typeinfo for CTrovik'; do
  grep -qx "$member" <<<"$exports" || { echo "not exported: $member"; exit 1; }
done
internal=$(grep -E 'Ops|Store|Append|RemoveAt|RebuildIndex|ConfirmReplace' <<<"$exports" || true)
[ -z "$internal" ] || { echo "internals exported:"; echo "$internal"; exit 1; }
echo "exports: $(wc -l <<<"$exports") symbols, all public CTrovik"
