#!/usr/bin/env bash
# Soak run of replays (not part of the tests): builds tools/replay_soak in Release and runs it
# under Xvfb with OpenAL Soft's null driver for the given minutes (default 30). The resident
# size is logged every 10 s to build/replay_soak.csv; the run fails when it grows more than 5 %
# after the first five minutes.
# Usage: scripts/replay-soak.sh [minutes]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel --target replay_soak
export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
exec xvfb-run -a build/rel/tools/replay_soak/replay_soak --minutes "$minutes" --csv build/replay_soak.csv
