#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer into build/tsan and runs each program whole,
# shuffled: the thread manager's tests and the sound engine's (streaming thread).
# Reports from libraries that are not ours go in testing/tsan.supp with a reason each.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DEMBERHOLD_TSAN=ON -DEMBERHOLD_SANITIZE=OFF -DEMBERHOLD_BENCHMARKS=OFF >/dev/null
cmake --build build/tsan -j "$(nproc)" --target pal_tests sound_engine_tests
export ALSOFT_DRIVERS=null
export EMBERHOLD_NO_MESSAGE_BOXES=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/testing/tsan.supp ${TSAN_OPTIONS:-}"
build/tsan/pal/tests/pal_tests --gtest_filter='ThreadManagerTest.*' --gtest_shuffle --gtest_brief=1
build/tsan/sound/tests/sound_engine_tests --gtest_shuffle --gtest_brief=1
echo "ThreadSanitizer: thread-manager and sound engine tests clean"
