#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and runs it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# A first build runs for many minutes; say so before it starts. The dry run is quick and
# answers "no work to do" when the program and its resources are up to date.
plan=""
if [ -f build/release/build.ninja ]; then
    plan=$(ninja -C build/release -n emberhold 2>/dev/null || true)
fi
case "$plan" in
    *"no work to do"*) ;;
    *) echo "Building Emberhold (Release); the first build takes several minutes" ;;
esac
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DEMBERHOLD_TESTS=OFF -DEMBERHOLD_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target emberhold
exec ./build/release/emberhold "$@"
