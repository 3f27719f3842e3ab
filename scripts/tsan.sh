#!/usr/bin/env bash
# Builds the test programs marked THREADED with ThreadSanitizer and runs their cases.
# Usage: scripts/tsan.sh [gcc|clang] [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=${1:-gcc}
shift $(( $# >= 1 ? 1 : 0 ))
case "$compiler" in
    gcc) cc=gcc cxx=g++ ;;
    clang) cc=clang cxx=clang++ ;;
    *) echo "usage: scripts/tsan.sh [gcc|clang]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
build=build/tsan-$compiler
CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DEMBERHOLD_TSAN=ON -DEMBERHOLD_BENCHMARKS=OFF >/dev/null
mapfile -t targets < <(grep -v '^$' "$build/threaded_test_targets.txt")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
export TSAN_OPTIONS="allocator_may_return_null=1:halt_on_error=1:second_deadlock_stack=1"
# The runtime needs a fixed address layout; newer kernels randomise more than it allows.
run=()
if command -v setarch >/dev/null && [ "$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null || echo 0)" != 0 ]; then
    run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" ctest --test-dir "$build" -L threaded --output-on-failure -j "$(nproc)" "$@"
