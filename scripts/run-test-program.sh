#!/usr/bin/env bash
# Runs one test program as a whole, its cases in a random order, as one CTest test: a process
# per program instead of per case keeps the suite within its time on a small machine, and the
# shuffled order checks that no case depends on running alone or on the cases before it.
# On a failure every failed case (or, after a crash, every case) is run again alone, so the
# report says which cases fail and whether they fail by themselves or only in the whole run.
# Usage: scripts/run-test-program.sh <results folder> <program> [program arguments...]
# The results folder gets <program>.json with the cases run (for the count in ./test.sh).
set -uo pipefail
results=${1:?usage: run-test-program.sh <results folder> <program> [arguments]}
program=${2:?usage: run-test-program.sh <results folder> <program> [arguments]}
shift 2
name=$(basename "$program")
mkdir -p "$results"
json="$results/$name.json"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rm -f "$json"

run_whole() {
    "$program" --gtest_shuffle --gtest_brief=1 --gtest_output="json:$json" "$@" >"$log" 2>&1
}

# The failures themselves: a program's other output (refused resources, sanitizer notes) can
# bury them at the end of the log. A crash reports no failure: its last lines tell.
show_failures() {
    if grep -q ': Failure$' "$log"; then
        grep -A 15 ': Failure$' "$log" | head -n 200
    else
        tail -n "$1" "$log"
    fi
}

run_whole "$@"
status=$?
# LeakSanitizer's own tracer can crash at exit on a busy machine (a failure of the checker, not a
# leak found): such a run is made once more before it counts as failed.
if [ $status -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    echo "$name: LeakSanitizer's tracer crashed at exit; running the program once more"
    run_whole "$@"
    status=$?
fi
if [ $status -eq 0 ]; then
    grep -E '^\[ *(PASSED|SKIPPED) *\]|^\[==========\]' "$log"
    exit 0
fi

echo "$name failed as a whole (shuffled; the seed is in the first lines):"
head -n 5 "$log"
echo "..."
show_failures 80
mapfile -t failed < <(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u)
every=0
if [ ${#failed[@]} -eq 0 ]; then
    # No case reported its failure (a crash or a sanitizer report ended the program): every
    # case is run alone to find the ones that fail.
    echo "$name: no failed case was reported; running every case alone"
    every=1
    mapfile -t failed < <("$program" --gtest_list_tests "$@" 2>/dev/null |
        awk '/^[^ ]/ { suite = $1 } /^  [^ ]/ { print suite $1 }')
fi
alone=0
for test in "${failed[@]}"; do
    if "$program" --gtest_filter="$test" "$@" >"$log" 2>&1; then
        [ $every -eq 1 ] || echo "  passes alone: $test (fails only in the whole run: order or timing)"
    else
        alone=$((alone + 1))
        echo "  FAILS alone: $test"
        show_failures 40 | sed 's/^/    /'
    fi
done
[ $every -eq 1 ] && echo "$name: $alone of ${#failed[@]} cases fail alone"
exit 1
