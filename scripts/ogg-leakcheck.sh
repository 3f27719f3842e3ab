#!/usr/bin/env bash
# Runs Ogg files once each through the loader (the walk, vorbisfile's open, the whole load and a
# stream read to its end) under AddressSanitizer with the leak check on and nothing suppressed,
# each file in a process of its own, and names every file that leaves memory behind, such as a
# file the walk lets through on which vorbisfile's open fails after it has read links (vorbisfile
# never frees what it read of the links before): a pass over a corpus the fuzz target grew, one
# file at a time.
#
#   scripts/ogg-leakcheck.sh [file or folder]...
#
# With no arguments: the committed seeds (sound/fuzz/corpus/sound_ogg_fuzzer), the fuzz corpus
# scripts/fuzz.sh grows (build/fuzz/corpus/sound_ogg_fuzzer) and sound/tests/data. Each file is
# copied to tmpfs first, where the fuzz target reads its inputs. Builds tools/ogg_probe in
# build/asan as ./test.sh configures it. Prints a line a file that leaks ("leak", the bytes and
# allocations, the file), fails or hangs, then a count; exits 1 when any does. JOBS=<n> files at
# once (4 unless told), SECONDS_EACH=<s> before a file counts as hung (120 unless told),
# OGG_PROBE=<path> the probe of another build with AddressSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
probe=${OGG_PROBE:-}
if [ -z "$probe" ]; then
    cd "$here"
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    build=build/asan
    if [ ! -f $build/CMakeCache.txt ]; then
        ./scripts/install-deps.sh
        CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
            -DEMBERHOLD_SANITIZE=ON -DEMBERHOLD_UNITY=ON -DEMBERHOLD_UNOPTIMIZED_TESTS=ON -DEMBERHOLD_WERROR=ON >/dev/null
    fi
    cmake --build $build --target ogg_probe >/dev/null
    probe=$here/$build/tools/ogg_probe/ogg_probe
    cd - >/dev/null
fi

if [ $# -eq 0 ]; then
    set -- "$here"/sound/fuzz/corpus/sound_ogg_fuzzer "$here"/build/fuzz/corpus/sound_ogg_fuzzer "$here"/sound/tests/data
fi
list=$(mktemp)
work=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo /tmp )/ogg-leakcheck.XXXXXX")
trap 'rm -rf "$list" "$work"' EXIT
for where in "$@"; do
    if [ -d "$where" ]; then
        find "$where" -type f | sort >>"$list"
    elif [ -f "$where" ]; then
        echo "$where" >>"$list"
    else
        echo "ogg-leakcheck: no file or folder $where" >&2
    fi
done

export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
# As ./test.sh runs the tests.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export probe work seconds_each=${SECONDS_EACH:-120}

# One file: copied to tmpfs under a name of its own, opened the probe's ways, judged by what the
# sanitizer wrote (to <copy>.report.<pid>, only when it has something to say).
check_one() {
    local file=$1 copy status=0 report
    # The loader tells Ogg from WAV by the name, as the fuzz target names its inputs.
    copy=$(mktemp --suffix=.ogg "$work/input.XXXXXX")
    cp "$file" "$copy"
    ASAN_OPTIONS=$ASAN_OPTIONS:log_path=$copy.report timeout "$seconds_each" "$probe" all "$copy" >/dev/null 2>&1 ||
        status=$?
    report=$(cat "$copy".report.* 2>/dev/null || true)
    if [ $status -eq 124 ]; then
        echo "hung (over $seconds_each s) $file"
    elif grep -q "LeakSanitizer" <<<"$report"; then
        local summary
        summary=$(grep -o "[0-9]* byte(s) leaked in [0-9]* allocation(s)" <<<"$report" | head -n 1)
        echo "leak ${summary/ byte(s) leaked in / bytes in } $file"
    elif [ $status -ne 0 ]; then
        echo "failed (exit $status) $file"
    fi
    rm -f "$copy" "$copy".report.*
}
export -f check_one

count=$(wc -l <"$list")
echo "ogg-leakcheck: checking $count files with $probe" >&2
results=$(tr '\n' '\0' <"$list" | xargs -0 -r -n 1 -P "${JOBS:-4}" bash -c 'check_one "$1"' _ | sort -k 1,1 -k 2,2nr)
[ -z "$results" ] || echo "$results"
leaks=$(grep -c "^leak " <<<"$results" || true)
others=$(grep -vc "^leak \|^$" <<<"$results" || true)
echo "ogg-leakcheck: $count files, $leaks leak, $others fail or hang"
[ "$leaks" -eq 0 ] && [ "$others" -eq 0 ]
