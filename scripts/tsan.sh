#!/usr/bin/env bash
# Builds the test programs declared THREADED (thread manager, pool, sound engine with its
# streaming thread, ...) with ThreadSanitizer and runs them, each program whole and shuffled.
# Usage: scripts/tsan.sh [clang|gcc] [extra ctest arguments]; builds in build/tsan-clang (the
# default: ./test.sh's pass, which also keeps the tree building with clang) or build/tsan (gcc).
# Reports from libraries that are not ours go in testing/tsan.supp with a reason each.
# A program whose threads are only the engine's own runs the cases its TSAN_CASES names
# (cmake/Emberhold.cmake); EMBERHOLD_TSAN_ALL_CASES=1 scripts/tsan.sh runs every case.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=${1:-clang}
shift $(( $# >= 1 ? 1 : 0 ))
case "$compiler" in
    gcc) cc=gcc cxx=g++ build=build/tsan ;;
    clang) cc=clang cxx=clang++ build=build/tsan-clang ;;
    *) echo "usage: scripts/tsan.sh [clang|gcc]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
    -DEMBERHOLD_TSAN=ON -DEMBERHOLD_TSAN_ALL_CASES="${EMBERHOLD_TSAN_ALL_CASES:-OFF}" -DEMBERHOLD_SANITIZE=OFF -DEMBERHOLD_BENCHMARKS=OFF -DEMBERHOLD_UNITY=ON -DEMBERHOLD_UNOPTIMIZED_TESTS=ON -DEMBERHOLD_WERROR=ON >/dev/null
mapfile -t targets < <(grep -v '^$' "$build/threaded_test_targets.txt")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
export TSAN_OPTIONS="allocator_may_return_null=1 halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/testing/tsan.supp ${TSAN_OPTIONS:-}"
rm -rf "$build/test-results"
./scripts/with-display.sh ctest --test-dir "$build" -L threaded --output-on-failure --no-tests=error -j "$(nproc)" "$@"
echo "ThreadSanitizer ($compiler): ${#targets[@]} threaded test programs clean"
