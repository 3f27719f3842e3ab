#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs one of them, starting
# from its committed seed corpus (<module>/fuzz/corpus/<target>/) with its dictionary
# (<module>/fuzz/<target>.dict). New inputs go to build/fuzz/corpus/<target>.
# Usage: scripts/fuzz.sh <target> [seconds] [extra libFuzzer flags]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh <target> [seconds]}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DEMBERHOLD_FUZZ=ON -DEMBERHOLD_SANITIZE=ON -DEMBERHOLD_TESTS=OFF -DEMBERHOLD_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz --target "$target"
corpus=build/fuzz/corpus/$target
mkdir -p "$corpus"
export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
binary=$(find build/fuzz -type f -name "$target" -perm -u+x | head -n 1)
# Committed seeds (<module>/fuzz/corpus/<target>) and dictionary (<module>/fuzz/<target>.dict).
dict=$(find . -path ./build -prune -o -type f -path "*/fuzz/$target.dict" -print | head -n 1)
seeds=$(find . -path ./build -prune -o -type d -path "*/fuzz/corpus/$target" -print | head -n 1)
if [ -z "$seeds" ] && [ -n "$dict" ] && [ -d "$(dirname "$dict")/corpus" ]; then
    seeds=$(dirname "$dict")/corpus
fi
# Refused files are reported on the error stream; close it (crash reports still show).
exec "$binary" -max_total_time="$seconds" -close_fd_mask=2 -artifact_prefix="build/fuzz/$target-" ${dict:+-dict="$dict"} "$@" "$corpus" ${seeds:+"$seeds"}
