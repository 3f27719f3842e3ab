#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test (GL tests under Xvfb, sound on OpenAL Soft's null driver): once per
# case through CTest, then each test program once as a whole in a shuffled order, then the
# threaded tests under ThreadSanitizer (scripts/tsan.sh, its own build in build/tsan).
# Last, a host project takes this one in with add_subdirectory (scripts/subproject-check.sh).
# Extra arguments go to ctest, e.g. ./test.sh -R Pool (the shuffled and ThreadSanitizer runs
# are then skipped).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The tile-map reader is checked under a comma-decimal locale; generate it when missing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8"
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DEMBERHOLD_SANITIZE=ON >/dev/null
cmake --build build/test -j "$(nproc)"
export ALSOFT_DRIVERS=null
export EMBERHOLD_NO_MESSAGE_BOXES=1
# intercept_tls_get_addr=0: the sanitizer runtime's tracking of dynamic TLS can record a bogus
# block for a library's TLS and then crash the leak checker's tracer at exit ("Tracer caught
# signal 11"), depending only on the program's memory layout.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
with_display() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    else
        "$@"
    fi
}
with_display ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
if [ $# -eq 0 ]; then
    with_display ./scripts/shuffled-tests.sh build/test
    with_display ./scripts/tsan.sh
    ./scripts/subproject-check.sh
fi
