#!/usr/bin/env bash
# Checks scripts/run-test-program.sh with stand-in programs that print what a GoogleTest program
# prints: a program that hangs is stopped and reported with the case it was in, a crash names its
# case, failures are run again alone, and every report gives the command that repeats the order.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# stand_in <name> <body of the second case>: a program with two cases, the second one's
# behaviour given as shell code; alone (--gtest_filter) it runs just the case named.
stand_in() {
    cat >"$work/$1" <<PROGRAM
#!/usr/bin/env bash
filter=""
for arg in "\$@"; do case "\$arg" in --gtest_filter=*) filter=\${arg#--gtest_filter=} ;; esac; done
if [ -z "\$filter" ] || [ "\$filter" = Fake.First ]; then
    echo "[ RUN      ] Fake.First"
    echo "[       OK ] Fake.First (0 ms)"
fi
if [ -z "\$filter" ] || [ "\$filter" = Fake.Second ]; then
    echo "[ RUN      ] Fake.Second"
    $2
    echo "[       OK ] Fake.Second (0 ms)"
fi
PROGRAM
    chmod +x "$work/$1"
}

# expect <program> <status> <text>...: the runner's status and lines its report must hold; the
# runner's limits are $limit seconds (generous unless the case is about them).
expect() {
    local program=$1 want=$2
    shift 2
    local out status
    out=$(EMBERHOLD_TEST_LIMIT=${limit:-120} EMBERHOLD_TEST_CASE_LIMIT=${limit:-120} EMBERHOLD_TEST_SEED=4242 \
        "$root/scripts/run-test-program.sh" "$work/results" "$work/$program" 2>&1)
    status=$?
    if [ "$status" -ne "$want" ]; then
        echo "FAILED $program: status $status, expected $want"; echo "$out"; failures=$((failures + 1)); return
    fi
    for text in "$@"; do
        if ! grep -qF -- "$text" <<<"$out"; then
            echo "FAILED $program: no line with \"$text\" in:"; echo "$out"; failures=$((failures + 1))
        fi
    done
}

stand_in passes ':'
stand_in hangs 'echo "still working"; sleep 60'
stand_in crashes 'echo "AddressSanitizer: heap-use-after-free"; exit 1'
stand_in fails 'echo "x.cpp:1: Failure"; echo "[  FAILED  ] Fake.Second (0 ms)"; exit 1'

expect passes 0 "shuffle seed 4242"
limit=3 expect hangs 1 "stopped by the runner after 3 s" "last case started: Fake.Second" "still working" \
    "HANGS alone: Fake.Second" "repeat this order: $work/hangs --gtest_shuffle --gtest_random_seed=4242"
[ -f "$work/results/hangs.unfinished" ] || { echo "FAILED hangs: no unfinished mark"; failures=$((failures + 1)); }
expect crashes 1 "ended while running Fake.Second" "FAILS alone: Fake.Second" "heap-use-after-free" \
    "--gtest_random_seed=4242"
expect fails 1 "x.cpp:1: Failure" "FAILS alone: Fake.Second" "--gtest_random_seed=4242"
[ -f "$work/results/passes.unfinished" ] && { echo "FAILED passes: marked unfinished"; failures=$((failures + 1)); }

if [ $failures -eq 0 ]; then echo "runner: 4 stand-in programs reported as expected"; fi
exit $((failures > 0))
