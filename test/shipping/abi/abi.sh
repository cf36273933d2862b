#!/usr/bin/env bash
# The ABI of libtrovik.so.1 against the baseline committed next to this
# script (README.md there says when and how to refresh it).
#   abi.sh check <libtrovik.so.1>    fails with abidiff's report on any change
#   abi.sh refresh <libtrovik.so.1>  writes the baseline anew
# The library must carry debug info (the package preset builds it so).
set -euo pipefail
mode=$1
library=$2
here=$(cd "$(dirname "$0")" && pwd -P)
baseline=$here/libtrovik.so.1.abi

# The interface a host sees: exported symbols and the types they reach, with
# no paths or line numbers, so the same code gives the same text anywhere.
describe() {
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed \
    --drop-undefined-syms --exported-interfaces-only --type-id-style hash \
    --headers-dir "$here/../../../include" --drop-private-types "$library" --out-file "$1"
}

case $mode in
  refresh)
    describe "$baseline"
    echo "wrote $baseline"
    ;;
  check)
    # shellcheck source=test/common/scratch.sh
    . "$here/../../common/scratch.sh"
    describe "$work/current.abi"
    status=0
    abidiff "$baseline" "$work/current.abi" >"$work/report" || status=$?
    if [ "$status" -ne 0 ]; then
      cat "$work/report"
      echo "libtrovik.so.1 differs from the ABI baseline (abidiff status $status);" \
        "if the change is meant, see test/shipping/abi/README.md"
      exit 1
    fi
    echo "libtrovik.so.1: ABI as the baseline"
    ;;
  *)
    echo "usage: abi.sh check|refresh <libtrovik.so.1>" >&2
    exit 2
    ;;
esac
