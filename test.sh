#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test program (on an Xvfb server of its own, unless EMBERHOLD_USE_DISPLAY=1 says to
# use DISPLAY; sound on OpenAL Soft's null driver) as one CTest test each: the whole program in
# one process, its cases in a random order; a program that fails, hangs or skips its display
# cases for want of a display is reported with its failed or unfinished cases, each run again alone
# (scripts/run-test-program.sh). Then the threaded test programs under ThreadSanitizer
# (scripts/tsan.sh, built with clang in build/tsan-clang), and last a host project takes this one
# in with add_subdirectory (scripts/subproject-check.sh).
# Every program's cases are shuffled with one seed, printed first; EMBERHOLD_TEST_SEED=<seed>
# ./test.sh repeats a run's order. Extra arguments go to ctest, e.g. ./test.sh -R core_tests (the
# ThreadSanitizer run and the subproject check are then skipped; a pattern that names no test
# fails); one case alone: build/asan/<folder>/tests/<program> --gtest_filter=<Suite.Case>.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The compiler cache keys on paths inside the clone, so a fresh clone reuses what another built.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The tile-map reader is checked under a comma-decimal locale; generate it when missing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8"
fi
# Built with clang, which compiles this tree in less than half gcc's time; gcc builds it in the
# subproject check. -g1: line tables are all the sanitizers' reports need.
build=build/asan
CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
    -DEMBERHOLD_SANITIZE=ON -DEMBERHOLD_UNITY=ON -DEMBERHOLD_UNOPTIMIZED_TESTS=ON -DEMBERHOLD_WERROR=ON >/dev/null
cmake --build $build -j "$(nproc)"
export ALSOFT_DRIVERS=null
export EMBERHOLD_NO_MESSAGE_BOXES=1
# intercept_tls_get_addr=0: the sanitizer runtime's tracking of dynamic TLS can record a bogus
# block for a library's TLS and then crash the leak checker's tracer at exit ("Tracer caught
# signal 11"), depending only on the program's memory layout.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One seed for every program's order, so a failed order can be repeated whole.
export EMBERHOLD_TEST_SEED=${EMBERHOLD_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
echo "Shuffle seed $EMBERHOLD_TEST_SEED (EMBERHOLD_TEST_SEED=$EMBERHOLD_TEST_SEED ./test.sh repeats this order)"
rm -rf $build/test-results
status=0
./scripts/with-display.sh ctest --test-dir $build --output-on-failure --no-tests=error -j "$(nproc)" "$@" || status=$?
# Each program's report names the cases it ran; a program that crashed or hung wrote none and
# counts as one failed case.
read -r cases skipped failed < <(./scripts/count-test-results.sh $build/test-results)
if [ $status -ne 0 ]; then
    [ "$failed" -gt 0 ] || failed=1
    echo "test.sh: $cases cases run, $skipped skipped, $failed failed"
    exit $status
fi
echo "ASan+UBSan: $cases test cases run, each program whole and shuffled"
if [ $# -eq 0 ]; then
    if ! ./scripts/tsan.sh clang; then
        read -r _ _ failed < <(./scripts/count-test-results.sh build/tsan-clang/test-results)
        echo "test.sh: $cases cases run, $skipped skipped, $((failed > 0 ? failed : 1)) failed (under ThreadSanitizer)"
        exit 1
    fi
    ./scripts/subproject-check.sh
fi
echo "test.sh: $cases cases run, $skipped skipped, 0 failed"
