#!/usr/bin/env bash
# Runs one test program as a whole, its cases in a random order, as one CTest test: a process
# per program instead of per case keeps the suite within its time on a small machine, and the
# shuffled order checks that no case depends on running alone or on the cases before it.
# A hang is judged by progress, not by the program's whole time (a loaded machine or
# ThreadSanitizer can make a sound program take hours): the runner stops a program when no case
# has finished for a long time in which it was not kept waiting for a processor, or sooner when
# its test thread (the main thread of it and of each program it started) has used next to no
# processor time meanwhile, waiting for nothing, whatever its other threads do; the report names
# the case that was running and shows its output.
# A program passes only when it ended with status 0, wrote its report, and skipped no case for
# want of a display (a display case skips with a message starting "no display").
# On a failure the report shows each failed case's output from its start (its own prints, its
# child programs' output, sanitizer reports), and each failed case (or the case that was running
# when the program crashed or hung) is run again alone, so the report says whether it fails by
# itself or only in the whole run, and the report gives the command that repeats the whole
# run's order.
# Usage: scripts/run-test-program.sh <results folder> <program> [program arguments...]
# Environment: EMBERHOLD_TEST_SEED, the shuffle seed (1 to 99999; ./test.sh gives every program
# the same one, a random one otherwise); EMBERHOLD_TEST_STALL_LIMIT, the seconds a program may
# go without finishing a case, counting only the time it was not kept waiting for a processor
# (default 1800); EMBERHOLD_TEST_IDLE_LIMIT, the seconds it may go without finishing a case while
# its test thread uses under 1 % of a processor (default 300).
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

# The processes of the tree below $1 (itself, death tests, peers, child programs).
tree_pids() {
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
        {
            rest = $0
            sub(/^.*\) /, "", rest)   # the name in parentheses may hold spaces
            split(rest, f, " ")
            parent[$1] = f[2]
        }
        END {
            for (p in parent) {
                q = p
                for (depth = 0; depth < 64 && q > 1; ++depth) {
                    if (q == root) { print p; break }
                    q = parent[q]
                }
            }
        }'
}

# Cases finished so far in a log.
finished_cases() {
    grep -c -E '^\[ +(OK|FAILED|SKIPPED) +\] [^ ]+\.[^ ]+' "$1"
}

# watch <pid> <log> <file>: looks at the running program every few seconds; when it hangs,
# writes why to <file> and stops it.
# Idleness is judged by the test thread (each process's main thread, where GoogleTest runs the
# cases) alone: a deadlocked case whose sound, network or timer threads still tick is idle.
# The stall limit counts only the time in which the program was not kept waiting for a
# processor (the wall time less the longest wait of any of its threads for one): a program on an
# overloaded core is slow, not stalled.
watch() {
    local pid=$1 out=$2 why=$3 finished=0 now_finished hang="" tick=${EPOCHREALTIME/./} now elapsed
    local -A seen_run=() seen_wait=() run_now=() wait_now=()
    local stalled=0 stalled_wall=0 idle=0 idle_busy=0 main_busy longest_wait run wait delta task tid p pids
    while sleep "$poll"; do
        main_busy=0 longest_wait=0 run_now=() wait_now=()
        pids=$(tree_pids "$pid")
        for p in $pids; do
            for task in /proc/"$p"/task/[0-9]*; do
                { read -r run wait _ <"$task/schedstat"; } 2>/dev/null || continue
                tid=${task##*/}
                run_now[$tid]=$run wait_now[$tid]=$wait
                delta=$((wait - ${seen_wait[$tid]:-0}))
                [ "$delta" -le "$longest_wait" ] || longest_wait=$delta
                [ "$tid" != "$p" ] || main_busy=$((main_busy + run - ${seen_run[$tid]:-0}))
            done
        done
        # Taken right after the threads' counts (a loaded machine can delay this loop by
        # seconds), so that both cover the same interval.
        now=${EPOCHREALTIME/./}
        elapsed=$(((now - tick) * 1000)) tick=$now   # nanoseconds
        seen_run=() seen_wait=()
        for tid in "${!run_now[@]}"; do seen_run[$tid]=${run_now[$tid]} seen_wait[$tid]=${wait_now[$tid]}; done
        now_finished=$(finished_cases "$out")
        if [ "$now_finished" -ne "$finished" ]; then
            finished=$now_finished stalled=0 stalled_wall=0 idle=0 idle_busy=0
            continue
        fi
        # Not clipped look by look: what one look counts too much of, the next makes up for.
        stalled=$((stalled + elapsed - longest_wait)) stalled_wall=$((stalled_wall + elapsed))
        [ "$stalled" -ge 0 ] || stalled=0
        idle=$((idle + elapsed)) idle_busy=$((idle_busy + main_busy))
        if [ $((stalled / 1000000000)) -ge "$stall_limit" ]; then
            hang="no case finished for $((stalled / 1000000000)) s in which it was not kept waiting for a processor ($((stalled_wall / 1000000000)) s of wall time)"
        elif [ "$idle_busy" -gt $((idle_limit * 10000000)) ]; then
            # Busy: its test threads ran more than 1 % of the idle limit since the window began
            # (a test thread starved of a processor still gets far more); a new window starts.
            idle=0 idle_busy=0
        elif [ $((idle / 1000000000)) -ge "$idle_limit" ]; then
            hang="no case finished and its test thread used next to no processor time for $((idle / 1000000000)) s"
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

# case_output <log> <case> <lines>: what a case printed, from its "[ RUN ]" line to its end (or
# to the end of the log, when it crashed or hung): its own output, its child programs' output,
# sanitizer reports. A long one is cut to its last lines, after its failure messages (which a
# child's or a library's output can push far from the end).
case_output() {
    local block
    block=$(awk -v name="$2" '
        $0 == "[ RUN      ] " name { n = 0; inside = 1 }
        inside { lines[++n] = $0 }
        inside && index($0, "[  FAILED  ] " name " (") == 1 { inside = 0; last = n }
        END { if (inside) last = n; for (i = 1; i <= last; ++i) print lines[i] }' "$1")
    local count
    count=$(printf '%s\n' "$block" | wc -l)
    if [ "$count" -le "$3" ]; then
        printf '%s\n' "$block"
        return
    fi
    if grep -q ': Failure$' <<<"$block"; then
        echo "(its failures, of $count lines:)"
        grep -A 15 ': Failure$' <<<"$block" | head -n 100
    fi
    echo "(its last $3 lines of $count:)"
    printf '%s\n' "$block" | tail -n "$3"
}

# show_cases <lines> <case>...: each case's output, indented; past 2,000 lines only the names.
show_cases() {
    local lines=$1 shown=0 test
    shift
    for test in "$@"; do
        if [ "$shown" -ge 2000 ]; then
            echo "  $test: its output is in the whole run's log (the report is long enough)"
            continue
        fi
        local output
        output=$(case_output "$log" "$test" "$lines")
        echo "  $test, its output from its start:"
        printf '%s\n' "$output" | sed 's/^/    /'
        shown=$((shown + $(printf '%s\n' "$output" | wc -l)))
    done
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
    if [ -n "$running" ]; then
        show_cases 300 "$running"
        failed=("$running")
    else
        echo "  the log's last lines:"
        tail -n 40 "$log" | sed 's/^/    /'
    fi
elif [ $status -eq 0 ] && [ ! -f "$json" ]; then
    echo "$name: ended with status 0 without writing its report: $(finished_cases "$log") cases finished" \
        "(shuffle seed $seed)"
    echo "  last case started: ${running:-none}"
    tail -n 20 "$log" | sed 's/^/    /'
    [ -n "$running" ] && failed=("$running")
elif [ $status -ne 0 ]; then
    echo "$name failed as a whole (shuffle seed $seed):"
    mapfile -t failed < <(failed_cases)
    # A crash or a sanitizer report ended the program: the case it was in tells.
    if [ -n "$running" ] && ! printf '%s\n' "${failed[@]}" | grep -qxF "$running"; then
        echo "$name: ended while running $running"
        failed+=("$running")
    fi
    if [ ${#failed[@]} -gt 0 ]; then
        show_cases 300 "${failed[@]}"
    fi
    if [ ${#failed[@]} -eq 0 ]; then
        echo "$name: no case was running: it failed before its first case or after its last"
        tail -n 40 "$log" | sed 's/^/    /'
    fi
fi
if [ ${#no_display[@]} -gt 0 ]; then
    echo "$name: ${#no_display[@]} cases skipped for want of a display (shuffle seed $seed):" \
        "they need an X server (./test.sh starts its own Xvfb)"
    printf '  %s\n' "${no_display[@]}"
fi
# A program that ended before writing its report, or hung after its last case, counts as one
# failed case in ./test.sh's total.
[ -f "$json" ] && [ -z "$hang" ] || echo "$name" >"$results/$name.unfinished"
echo "  repeat this order: $repeat"
# Each case alone is judged by the same rules; together the runs alone take at most the stall
# limit's time, so a program with many hanging cases still ends.
alone_start=$SECONDS
for test in "${failed[@]}"; do
    if [ $((SECONDS - alone_start)) -ge "$stall_limit" ]; then
        echo "  not run alone (the runs alone took their time): $test"
        continue
    fi
    # The case's filter last: it replaces a filter among the program's arguments.
    run_watched "$log" "$@" --gtest_filter="$test"
    if [ -n "$hang" ]; then
        echo "  HANGS alone: $test (stopped: $hang)"
        case_output "$log" "$test" 60 | sed 's/^/    /'
    elif [ $status -ne 0 ]; then
        echo "  FAILS alone: $test"
        case_output "$log" "$test" 60 | sed 's/^/    /'
    elif grep -qF "[       OK ] $test (" "$log"; then
        echo "  passes alone: $test (fails only in the whole run: order or timing)"
    else
        echo "  ENDS alone with status 0 without finishing: $test"
        tail -n 20 "$log" | sed 's/^/    /'
    fi
done
exit 1
