#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the installed tree, builds
# hosts against it, and starts the installed trovik-shell where it now lies.
set -euo pipefail
build=$1
compiler=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test/common/scratch.sh
. "$(dirname "$0")/../../common/scratch.sh"
prefix=$work/prefix

cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$prefix"  # nothing may point back to where it was installed
"$here/consumers.sh" "$prefix" "$compiler" "$work"

shell=$prefix/bin/trovik-shell
if [ -e "$shell" ]; then
  out=$(echo 'set 7 1' | env -u LD_LIBRARY_PATH "$shell" 2>&1) ||
    { echo "installed trovik-shell failed to start: $out"; exit 1; }
  case $out in *7*) ;; *) echo "installed trovik-shell printed: $out"; exit 1 ;; esac
  echo "installed trovik-shell: started from the moved prefix"
fi
