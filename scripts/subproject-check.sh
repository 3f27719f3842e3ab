#!/usr/bin/env bash
# Checks that another project can take this one in with add_subdirectory: a host project in
# build/subproject adds the repository under a folder named like the game, links the core
# library into a program of its own and builds that program and the game's, with gcc.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
host=build/subproject
mkdir -p "$host/source"
cat > "$host/source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Host LANGUAGES C CXX)
add_subdirectory("$root" emberhold)
add_executable(host host.cpp)
target_link_libraries(host PRIVATE eh_core)
CMAKE
cat > "$host/source/host.cpp" <<'CPP'
#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
int main()
{
    Core::ObjectHandle<Core::Object> object(Core::Object::CreateInstance());
    return object->GetReferenceCount() == 1 ? 0 : 1;
}
CPP
# Built with gcc (the sanitizer builds use clang), in the plain configuration a host project gets
# when it names no build type, each target's sources in batches: the check is that the tree
# builds and links here, not its speed.
CC=gcc CXX=g++ cmake -S "$host/source" -B "$host/build" -G Ninja -DEMBERHOLD_BENCHMARKS=OFF -DEMBERHOLD_UNITY=ON >/dev/null
cmake --build "$host/build" -j "$(nproc)" --target host emberhold >/dev/null
"$host/build/host"
[ -x "$host/build/emberhold/emberhold" ] || { echo "the game's program is not in its own binary folder" >&2; exit 1; }
echo "Subproject check: configured and built through add_subdirectory"
