#!/usr/bin/env bash
# Runs one test program as a whole, its cases in a random order, as one CTest test: a process
# per program instead of per case keeps the suite within its time on a small machine, and the
# shuffled order checks that no case depends on running alone or on the cases before it.
# A hang is judged by progress, not by the program's whole time (a loaded machine or
# ThreadSanitizer can make a sound program take hours): the runner stops a program when no case
# has finished for a long time, or sooner when it (with its child processes) has used next to no
# processor time meanwhile, waiting for nothing; the report names the case that was running and
# ends with its log's last lines. CTest's time-out would report neither.
# A program passes only when it ended with status 0, wrote its report, and skipped no case for
# want of a display (a display case skips with a message starting "no display").
# On a failure each failed case (or the case that was running when the program crashed or hung)
# is run again alone, so the report says whether it fails by itself or only in the whole run,
# and the report gives the command that repeats the whole run's order.
# Usage: scripts/run-test-program.sh <results folder> <program> [program arguments...]
# Environment: EMBERHOLD_TEST_SEED, the shuffle seed (1 to 99999; ./test.sh gives every program
# the same one, a random one otherwise); EMBERHOLD_TEST_STALL_LIMIT, the seconds a program may
# go without finishing a case (default 1800); EMBERHOLD_TEST_IDLE_LIMIT, the seconds it may go
# without finishing a case while using under 1 % of a processor (default 300).
# The results folder gets <program>.json with the cases run (for the count in ./test.sh).
set -uo pipefail
results=${1:?usage: run-test-program.sh <results folder> <program> [arguments]}
program=${2:?usage: run-test-program.sh <results folder> <program> [arguments]}
shift 2
name=$(basename "$program")
seed=${EMBERHOLD_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
stall_limit=${EMBERHOLD_TEST_STALL_LIMIT:-1800}
idle_limit=${EMBERHOLD_TEST_IDLE_LIMIT:-300}
# Seconds between looks at a running program.
poll=5
[ "$stall_limit" -lt 60 ] || [ "$idle_limit" -lt 60 ] && poll=1
ticks_per_second=$(getconf CLK_TCK)
mkdir -p "$results"
json="$results/$name.json"
log=$(mktemp)
why=$(mktemp)
watched=""
trap 'rm -f "$log" "$why"' EXIT
# Stopped from outside (CTest, Ctrl-C): the program goes too.
trap '[ -n "$watched" ] && kill -TERM "$watched" 2>/dev/null; exit 1' INT TERM
rm -f "$json" "$results/$name.unfinished"
repeat="$program --gtest_shuffle --gtest_random_seed=$seed${*:+ $*}"

# Processor ticks used so far by process $1 and every process below it (death tests, peers).
tree_ticks() {
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
        {
            pid = $1
            rest = $0
            sub(/^.*\) /, "", rest)   # the name in parentheses may hold spaces
            split(rest, f, " ")
            parent[pid] = f[2]
            ticks[pid] = f[12] + f[13] + f[14] + f[15]   # own and waited-for children time
        }
        END {
            total = 0
            for (p in ticks) {
                q = p
                for (depth = 0; depth < 64 && q > 1; ++depth) {
                    if (q == root) { total += ticks[p]; break }
                    q = parent[q]
                }
            }
            print total
        }'
}

# Cases finished so far in a log.
finished_cases() {
    grep -c -E '^\[ +(OK|FAILED|SKIPPED) +\] [^ ]+\.[^ ]+' "$1"
}

# watch <pid> <log> <file>: looks at the running program every few seconds; when it hangs,
# writes why to <file> and stops it.
watch() {
    local pid=$1 out=$2 why=$3 finished=0 now_finished progress=$SECONDS window=$SECONDS window_ticks ticks
    local hang=""
    window_ticks=$(tree_ticks "$pid")
    while sleep "$poll"; do
        now_finished=$(finished_cases "$out")
        ticks=$(tree_ticks "$pid")
        if [ "$now_finished" -ne "$finished" ]; then
            finished=$now_finished progress=$SECONDS window=$SECONDS window_ticks=$ticks
        elif [ $((SECONDS - progress)) -ge "$stall_limit" ]; then
            hang="no case finished for $((SECONDS - progress)) s"
        elif [ $(((ticks - window_ticks) * 100)) -gt $((idle_limit * ticks_per_second)) ]; then
            # Busy: more than 1 % of a processor since the window began; a new window starts.
            window=$SECONDS window_ticks=$ticks
        elif [ $((SECONDS - window)) -ge "$idle_limit" ]; then
            hang="no case finished and next to no processor time used for $((SECONDS - window)) s"
        fi
        if [ -n "$hang" ]; then
            echo "$hang" >"$why"
            kill -TERM "$pid"
            return
        fi
    done
}

# run_watched <log> <program arguments...>: runs the program, writing its output to <log>, and
# stops it when it hangs. Sets `status` (its exit status) and `hang` (empty, or why it was
# stopped).
run_watched() {
    local out=$1 watcher
    shift
    : >"$why"
    # timeout (with no limit of its own) puts the program in a process group of its own; a
    # signal sent to it goes to the whole group, and a program that ignores it is killed 20 s on.
    timeout --kill-after=20 0 "$program" "$@" >"$out" 2>&1 &
    watched=$!
    watch "$watched" "$out" "$why" >/dev/null 2>&1 &
    watcher=$!
    wait "$watched"
    status=$?
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    watched=""
    hang=$(cat "$why")
}

# The case started last and not finished: the one running when the program crashed or hung.
unfinished_case() {
    awk '/^\[ RUN      \] / { running = $4 }
         /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == running) running = "" }
         END { print running }' "$1"
}

# Cases skipped for want of a display: their skip message starts with "no display".
display_skips() {
    awk '/^\[ RUN      \] / { running = $4 }
         skipped && /^no display/ { print running }
         { skipped = /: Skipped$/ }' "$1" | sort -u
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

# Cases the log reports failed.
failed_cases() {
    sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u
}

run_whole() {
    run_watched "$log" --gtest_shuffle --gtest_random_seed="$seed" --gtest_output="json:$json" "$@"
}

run_whole "$@"
# LeakSanitizer's own tracer can crash at exit on a busy machine (a failure of the checker, not a
# leak found): such a run is made once more before it counts as failed, but only when every case
# of it passed and its report was written; a run that failed a case stands.
if [ $status -ne 0 ] && [ -z "$hang" ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
    [ -z "$(failed_cases)" ] && [ -f "$json" ] && grep -q '"failures": 0,' "$json"; then
    echo "$name: LeakSanitizer's tracer crashed at exit after every case passed; running the program once more"
    rm -f "$json"
    run_whole "$@"
fi

running=$(unfinished_case "$log")
mapfile -t no_display < <(display_skips "$log")
if [ $status -eq 0 ] && [ -z "$hang" ] && [ -f "$json" ] && [ ${#no_display[@]} -eq 0 ]; then
    echo "$name: shuffle seed $seed"
    grep -E '^\[ *(PASSED|SKIPPED) *\]|^\[==========\]' "$log"
    exit 0
fi

failed=()
if [ -n "$hang" ]; then
    echo "$name: stopped by the runner: $hang (shuffle seed $seed)"
    echo "  last case started: ${running:-none (it hung before its first case or after its last)}"
    echo "  the log's last lines:"
    tail -n 40 "$log" | sed 's/^/    /'
    [ -n "$running" ] && failed=("$running")
elif [ $status -eq 0 ] && [ ! -f "$json" ]; then
    echo "$name: ended with status 0 without writing its report: $(finished_cases "$log") cases finished" \
        "(shuffle seed $seed)"
    echo "  last case started: ${running:-none}"
    tail -n 20 "$log" | sed 's/^/    /'
    [ -n "$running" ] && failed=("$running")
elif [ $status -ne 0 ]; then
    echo "$name failed as a whole (shuffle seed $seed):"
    show_failures 80
    mapfile -t failed < <(failed_cases)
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
if [ ${#no_display[@]} -gt 0 ]; then
    echo "$name: ${#no_display[@]} cases skipped for want of a display (shuffle seed $seed):" \
        "they need an X server (./test.sh starts its own Xvfb)"
    printf '  %s\n' "${no_display[@]}"
fi
# A program that ended before writing its report counts as one failed case in ./test.sh's total.
[ -f "$json" ] || echo "$name" >"$results/$name.unfinished"
echo "  repeat this order: $repeat"
# Each case alone is judged by the same rules; together the runs alone take at most the stall
# limit's time, so a program with many hanging cases still ends.
alone_start=$SECONDS
for test in "${failed[@]}"; do
    if [ $((SECONDS - alone_start)) -ge "$stall_limit" ]; then
        echo "  not run alone (the runs alone took their time): $test"
        continue
    fi
    run_watched "$log" --gtest_filter="$test" "$@"
    if [ -n "$hang" ]; then
        echo "  HANGS alone: $test (stopped: $hang)"
        tail -n 20 "$log" | sed 's/^/    /'
    elif [ $status -ne 0 ]; then
        echo "  FAILS alone: $test"
        show_failures 40 | sed 's/^/    /'
    elif grep -qF "[       OK ] $test (" "$log"; then
        echo "  passes alone: $test (fails only in the whole run: order or timing)"
    else
        echo "  ENDS alone with status 0 without finishing: $test"
        tail -n 20 "$log" | sed 's/^/    /'
    fi
done
exit 1
