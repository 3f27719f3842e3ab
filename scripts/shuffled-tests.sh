#!/usr/bin/env bash
# Runs every test program of a build folder once as a whole, its tests in a random order,
# so that no test depends on running alone or on the tests before it.
# Usage: scripts/shuffled-tests.sh <build folder> [gtest filter]
set -euo pipefail
build=${1:?usage: scripts/shuffled-tests.sh <build folder> [filter]}
filter=${2:-*}
list="$build/test_programs.txt"
[ -f "$list" ] || { echo "no $list: configure the build first" >&2; exit 1; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_one() {
    local program=$1 logs=$2 filter=$3
    local log="$logs/$(basename "$program").log"
    if ! "$program" --gtest_shuffle --gtest_brief=1 --gtest_filter="$filter" >"$log" 2>&1; then
        # LeakSanitizer's own tracer can crash at exit on a busy machine (a failure of the
        # checker, not a leak found): run such a program once more before calling it failed.
        if grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
            "$program" --gtest_shuffle --gtest_brief=1 --gtest_filter="$filter" >"$log" 2>&1; then
            echo "Rerun after a LeakSanitizer tracer crash passed: $program"
            return 0
        fi
        echo "FAILED (shuffled, whole program): $program"
        tail -n 40 "$log"
        return 1
    fi
}
export -f run_one
status=0
grep -v '^$' "$list" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$logs" "$filter" || status=1
count=$(grep -vc '^$' "$list")
if [ $status -eq 0 ]; then
    echo "Shuffled whole-program runs: all $count programs passed"
fi
exit $status
