# The Windows modules: Trovik.dll cross-built for 32-bit and for 64-bit
# Windows with clang-cl, each one's hosts run under Wine (under three code
# pages), its installed image and package checked.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_windows_tools
# wine64: the 64-bit loader; locales: the definitions the hosts' locales are
# made from.
need_packages wine64 locales

for preset in windows windows-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$TROVIK_JOBS"
done

# Made once, before the tests: tests starting together would race to make
# them. Wine's start-up is slow, so both builds' prefixes and tests at once,
# each build's report shown whole.
for build in windows:win32 windows-x64:win64; do
  sh scripts/wine-prefix "$TROVIK_ROOT/build/${build%:*}/wine-prefix" "${build#*:}" &
  sh test/windows/locales.sh "build/${build%:*}/locales" &
done
wait  # each fixture test makes its piece again if this failed
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
ctest --preset windows >"$log/32" 2>&1 &
tests32=$!
ctest --preset windows-x64 >"$log/64" 2>&1 &
tests64=$!
status=0
wait $tests32 || status=1
wait $tests64 || status=1
step "32-bit Trovik.dll"
cat "$log/32"
step "64-bit Trovik.dll"
cat "$log/64"
exit $status
