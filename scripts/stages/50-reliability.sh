# The reliability campaign beyond the suites of the earlier stages: the
# figures of the allocation failure campaign and the model comparison,
# ThreadSanitizer over the threaded test, a bounded libFuzzer run, and the
# shipped library under valgrind memcheck.
#   TROVIK_FUZZ_SECONDS  length of the fuzz run (default 60)
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_packages clang libclang-rt-14-dev valgrind util-linux

step "reliability: figures from the default build"
cmake --preset default >/dev/null
cmake --build --preset default -j "$TROVIK_JOBS" >/dev/null
build/default/test/table/trovik_reliability_tests --gtest_brief=1 \
  --gtest_filter='*AllocationFailure.*:*RandomSequences*'

step "reliability: ThreadSanitizer, eight threads with tables of their own"
cmake --workflow --preset tsan

step "reliability: libFuzzer over the operation language"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$TROVIK_JOBS"
mkdir -p build/fuzz/corpus
log=build/fuzz/fuzz.log
if ! build/fuzz/test/table/trovik_fuzz -max_total_time="${TROVIK_FUZZ_SECONDS:-60}" \
  -max_len=768 -print_final_stats=1 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus test/table/corpus >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzzing failed; reproduce with: build/fuzz/test/table/trovik_fuzz build/fuzz/crash-*" >&2
  exit 1
fi
grep -E '^Done [0-9]+ runs|^stat::(number_of_executed_units|new_units_added)' "$log"

# The tests of the shipped library, built by the desktop stage, each host
# under the wrapper the valgrind test preset names.
step "reliability: valgrind memcheck of the shipped libtrovik.so.1"
cmake --workflow --preset valgrind
