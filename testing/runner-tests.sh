#!/usr/bin/env bash
# Checks scripts/run-test-program.sh with stand-in programs that print what a GoogleTest program
# prints and write its report: a program that hangs (idle, spinning, deadlocked beside busy
# threads of its own, waiting beside a ticker, at exit) is stopped and reported with the case it
# was in, one that runs slowly but steadily, or on a processor shared with busy loops, is not, a
# failed case is shown with its own output and its child's from its start, a crash names its
# case, failures are run again alone, every report gives the command that repeats the order, and
# no failure ends green (a failed run before a leak checker crash, status 0 without the report,
# display cases skipped for want of a display).
# Usage: testing/runner-tests.sh [runner stand-in program (testing/RunnerStandIn.cpp, built)]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
busy=()
trap 'for b in "${busy[@]}"; do kill "$b" 2>/dev/null; done; rm -rf "$work"' EXIT
threaded=${1:-}
if [ -z "$threaded" ]; then
    threaded=$work/runner-stand-in
    ${CXX:-c++} -O1 -pthread -o "$threaded" "$root/testing/RunnerStandIn.cpp" || exit 1
fi
failures=0 checked=0

# stand_in <name> <body> [<after>]: a program whose body (shell code) runs its cases with
#   test_case <Suite.Case> <code>: runs the case unless --gtest_filter names another; the code
#       may print, sleep, exit, or end the case early with `fail` or `skip <message>`;
# then writes its JSON report (when asked for one), runs <after> (what happens at exit) and ends
# with status 1 if a case failed.
stand_in() {
    cat >"$work/$1" <<PROGRAM
#!/usr/bin/env bash
filter="" json="" tests=0 failed=0
for arg in "\$@"; do
    case "\$arg" in
        --gtest_filter=*) filter=\${arg#--gtest_filter=} ;;
        --gtest_output=json:*) json=\${arg#--gtest_output=json:} ;;
    esac
done
marker=$work/$1.ran
test_case() {
    [ -z "\$filter" ] || [ "\$filter" = "\$1" ] || return 0
    tests=\$((tests + 1)) current=\$1
    echo "[ RUN      ] \$1"
    if eval "\$2"; then echo "[       OK ] \$1 (0 ms)"; fi
}
fail() { echo "x.cpp:1: Failure"; echo "[  FAILED  ] \$current (0 ms)"; failed=\$((failed + 1)); return 1; }
skip() { echo "x.cpp:2: Skipped"; echo "\$1"; echo; echo "[  SKIPPED ] \$current (0 ms)"; return 1; }
$2
if [ -n "\$json" ]; then
    printf '{\n  "tests": %d,\n  "failures": %d,\n  "disabled": 0,\n  "errors": 0\n}\n' \$tests \$failed >"\$json"
fi
${3:-}
exit \$((failed > 0))
PROGRAM
    chmod +x "$work/$1"
}

# expect <program> <status> <text>...: the runner's status and lines its report must hold (a
# text starting with ! must not be there); the runner's limits are $stall and $idle seconds
# (generous unless the case is about them).
expect() {
    local program=$1 want=$2
    shift 2
    local out status
    checked=$((checked + 1))
    out=$(EMBERHOLD_TEST_STALL_LIMIT=${stall:-120} EMBERHOLD_TEST_IDLE_LIMIT=${idle:-120} EMBERHOLD_TEST_SEED=4242 \
        "$root/scripts/run-test-program.sh" "$work/results" "$work/$program" 2>&1)
    status=$?
    if [ "$status" -ne "$want" ]; then
        echo "FAILED $program: status $status, expected $want"; echo "$out"; failures=$((failures + 1)); return
    fi
    for text in "$@"; do
        if [ "${text:0:1}" = "!" ]; then
            if grep -qF -- "${text:1}" <<<"$out"; then
                echo "FAILED $program: a line with \"${text:1}\" in:"; echo "$out"; failures=$((failures + 1))
            fi
        elif ! grep -qF -- "$text" <<<"$out"; then
            echo "FAILED $program: no line with \"$text\" in:"; echo "$out"; failures=$((failures + 1))
        fi
    done
}

# unfinished <program> <yes|no>: whether the runner marked it as ending without its report.
unfinished() {
    local marked=no
    [ -f "$work/results/$1.unfinished" ] && marked=yes
    if [ "$marked" != "$2" ]; then
        echo "FAILED $1: marked unfinished: $marked, expected $2"; failures=$((failures + 1))
    fi
}

two_cases() { printf 'test_case Fake.First :\ntest_case Fake.Second %q\n' "$1"; }

stand_in passes "$(two_cases ':')"
stand_in crashes "$(two_cases 'echo "AddressSanitizer: heap-use-after-free"; exit 1')"
stand_in fails "$(two_cases 'fail')"
# Waits for nothing, using no processor time.
stand_in hangs "$(two_cases 'echo "still working"; sleep 60')"
# Busy for ever: only the time since the last finished case tells.
stand_in spins "$(two_cases 'echo "still spinning"; while :; do :; done')"
# Past every limit as a whole, but a case finishes every second, and its one long case is busy.
stand_in slow "$(for i in 1 2 3 4 5 6 7 8; do echo "test_case Slow.Step$i 'sleep 1'"; done)
test_case Slow.Busy 'end=\$((SECONDS + 4)); while [ \$SECONDS -lt \$end ]; do :; done'"
# Fails a case and then, at exit, the leak checker's tracer crashes; the next run passes.
stand_in fails-then-tracer "$(two_cases '[ -e "$marker" ] || { touch "$marker"; fail; }')" \
    "[ \$failed -eq 0 ] || echo '==1==LeakSanitizer has encountered a fatal error.'"
# Every case passes, then the tracer crashes at exit, once.
stand_in tracer-crash "$(two_cases ':')" \
    "[ -e \"\$marker\" ] || { touch \"\$marker\"; echo '==1==LeakSanitizer has encountered a fatal error.'; exit 1; }"
# Ends with status 0 in its second case, before its report.
stand_in exits-early "$(two_cases 'exit 0')"
stand_in no-display "$(two_cases 'skip "no display"')"
stand_in skips "$(two_cases 'skip "no /dev/full"')"

# Threads of its own still busy while its test thread waits for ever.
threaded_stand_in() { printf '#!/bin/sh\nexec %q %s "$@"\n' "$threaded" "$2" >"$work/$1"; chmod +x "$work/$1"; }
threaded_stand_in deadlocks deadlock
threaded_stand_in waits-beside-ticker ticker
# Hangs at exit, after its report.
stand_in hangs-at-exit "$(two_cases ':')" "sleep 60"
# Its failed case printed, and so did the child program it ran, on both outputs.
stand_in fails-with-child "$(two_cases 'echo "its own line"; bash -c "echo child output; echo child error >&2"; fail')"
# A failure early in a long output: shown with the output's end.
stand_in fails-early-in-long-output "$(two_cases 'echo "x.cpp:9: Failure"; echo "the early failure"; for i in $(seq 1000); do printf "noise %04d\n" $i; done; fail')"
# Slow only for want of a processor: shares one with busy loops, for longer than the stall limit.
cpu=$(taskset -cp $$ | sed 's/.*: *//; s/[-,].*//')
stand_in starved "test_case Slow.Starved 'taskset -cp $cpu \$\$ >/dev/null; for ((i = 0; i < 300000; i++)); do :; done'"

expect passes 0 "shuffle seed 4242"
unfinished passes no
stall=120 idle=3 expect hangs 1 "stopped by the runner: no case finished and its test thread used next to no processor time" \
    "last case started: Fake.Second" "still working" "HANGS alone: Fake.Second" \
    "repeat this order: $work/hangs --gtest_shuffle --gtest_random_seed=4242"
unfinished hangs yes
stall=4 idle=3 expect spins 1 "stopped by the runner: no case finished for" "last case started: Fake.Second" \
    "still spinning" "HANGS alone: Fake.Second"
stall=5 idle=3 expect slow 0 "shuffle seed 4242" "!stopped"
expect crashes 1 "ended while running Fake.Second" "FAILS alone: Fake.Second" "heap-use-after-free" \
    "--gtest_random_seed=4242"
expect fails 1 "x.cpp:1: Failure" "FAILS alone: Fake.Second" "--gtest_random_seed=4242"
expect fails-then-tracer 1 "x.cpp:1: Failure" "!running the program once more"
expect tracer-crash 0 "running the program once more" "shuffle seed 4242"
expect exits-early 1 "ended with status 0 without writing its report: 1 cases finished" \
    "last case started: Fake.Second" "ENDS alone with status 0 without finishing: Fake.Second"
unfinished exits-early yes
expect no-display 1 "1 cases skipped for want of a display" "  Fake.Second"
unfinished no-display no
expect skips 0 "shuffle seed 4242"

stall=120 idle=3 expect deadlocks 1 "stopped by the runner: no case finished and its test thread used next to no processor time" \
    "last case started: Fake.Second" "waiting for the other side" "HANGS alone: Fake.Second"
unfinished deadlocks yes
stall=120 idle=3 expect waits-beside-ticker 1 "stopped by the runner: no case finished and its test thread used next to no processor time" \
    "last case started: Fake.Second" "waiting for the other side" "HANGS alone: Fake.Second"
stall=120 idle=3 expect hangs-at-exit 1 "stopped by the runner: no case finished and its test thread used" \
    "it hung before its first case or after its last" "!HANGS alone"
unfinished hangs-at-exit yes
expect fails-with-child 1 "Fake.Second, its output from its start:" "    its own line" "    child output" \
    "    child error" "    x.cpp:1: Failure" "FAILS alone: Fake.Second"
expect fails-early-in-long-output 1 "the early failure" "its last 300 lines of" "noise 1000" "!noise 0500"
for _ in 1 2 3 4 5 6 7 8; do taskset -c "$cpu" bash -c 'while :; do :; done' & busy+=($!); done
stall=5 idle=3 expect starved 0 "shuffle seed 4242" "!stopped"
for b in "${busy[@]}"; do kill "$b"; done
busy=()

if [ $failures -eq 0 ]; then echo "runner: $checked stand-in programs reported as expected"; fi
exit $((failures > 0))
