#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and runs it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DEMBERHOLD_TESTS=OFF -DEMBERHOLD_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target emberhold
exec ./build/release/emberhold "$@"
