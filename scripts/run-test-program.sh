#!/usr/bin/env bash
# Runs one test program as a whole, its cases in a random order, as one CTest test: a process
# per program instead of per case keeps the suite within its time on a small machine, and the
# shuffled order checks that no case depends on running alone or on the cases before it.
# The runner stops a program that runs past its limit itself, well inside CTest's own, so a hang
# is reported with the case that was running and the end of its log; CTest's time-out would
# report neither.
# On a failure each failed case (or the case that was running when the program crashed or hung)
# is run again alone, so the report says whether it fails by itself or only in the whole run,
# and the report gives the command that repeats the whole run's order.
# Usage: scripts/run-test-program.sh <results folder> <program> [program arguments...]
# Environment: EMBERHOLD_TEST_SEED, the shuffle seed (1 to 99999; ./test.sh gives every program
# the same one, a random one otherwise); EMBERHOLD_TEST_LIMIT, the seconds the whole program may
# take (default 1800); EMBERHOLD_TEST_CASE_LIMIT, the seconds a case run alone may take (300).
# The results folder gets <program>.json with the cases run (for the count in ./test.sh).
set -uo pipefail
results=${1:?usage: run-test-program.sh <results folder> <program> [arguments]}
program=${2:?usage: run-test-program.sh <results folder> <program> [arguments]}
shift 2
name=$(basename "$program")
seed=${EMBERHOLD_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
limit=${EMBERHOLD_TEST_LIMIT:-1800}
case_limit=${EMBERHOLD_TEST_CASE_LIMIT:-300}
mkdir -p "$results"
json="$results/$name.json"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rm -f "$json" "$results/$name.unfinished"
repeat="$program --gtest_shuffle --gtest_random_seed=$seed${*:+ $*}"

# timeout's status when it stopped the program (124: ended by the first signal; 137: killed
# after it ignored that one).
stopped() { [ "$1" -eq 124 ] || [ "$1" -eq 137 ]; }

run_whole() {
    timeout --kill-after=20 "$limit" "$program" --gtest_shuffle --gtest_random_seed="$seed" \
        --gtest_output="json:$json" "$@" >"$log" 2>&1
}

# The case started last and not finished: the one running when the program crashed or hung.
unfinished_case() {
    awk '/^\[ RUN      \] / { running = $4 }
         /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == running) running = "" }
         END { print running }' "$1"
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
    echo "$name: shuffle seed $seed"
    grep -E '^\[ *(PASSED|SKIPPED) *\]|^\[==========\]' "$log"
    exit 0
fi

running=$(unfinished_case "$log")
if stopped $status; then
    echo "$name: stopped by the runner after $limit s without finishing (shuffle seed $seed)"
    echo "  last case started: ${running:-none (it hung before its first case or after its last)}"
    echo "  the log's last lines:"
    tail -n 40 "$log" | sed 's/^/    /'
    failed=()
    [ -n "$running" ] && failed=("$running")
else
    echo "$name failed as a whole (shuffle seed $seed):"
    show_failures 80
    mapfile -t failed < <(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u)
    if [ ${#failed[@]} -eq 0 ]; then
        # A crash or a sanitizer report ended the program: the case it was in tells.
        if [ -n "$running" ]; then
            echo "$name: ended while running $running"
            failed=("$running")
        else
            echo "$name: no case was running: it failed before its first case or after its last"
        fi
    fi
fi
# A program that ended before writing its report counts as one failed case in ./test.sh's total.
[ -f "$json" ] || echo "$name" >"$results/$name.unfinished"
echo "  repeat this order: $repeat"
# The cases run alone share what is left of CTest's limit (2,400 s) after the whole run.
for test in "${failed[@]}"; do
    if [ $((SECONDS + case_limit)) -gt 2300 ]; then
        echo "  not run alone (CTest's limit is near): $test"
        continue
    fi
    timeout --kill-after=20 "$case_limit" "$program" --gtest_filter="$test" "$@" >"$log" 2>&1
    alone=$?
    if [ $alone -eq 0 ]; then
        echo "  passes alone: $test (fails only in the whole run: order or timing)"
    elif stopped $alone; then
        echo "  HANGS alone: $test (stopped after $case_limit s)"
        tail -n 20 "$log" | sed 's/^/    /'
    else
        echo "  FAILS alone: $test"
        show_failures 40 | sed 's/^/    /'
    fi
done
exit 1
