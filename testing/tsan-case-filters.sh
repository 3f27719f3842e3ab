#!/usr/bin/env bash
# Checks that every pattern of every program's ThreadSanitizer case filter (TSAN_CASES in
# cmake/Emberhold.cmake) still names a case of that program, so that a case renamed or removed
# cannot leave the ThreadSanitizer pass running less than it says.
# Usage: testing/tsan-case-filters.sh <file of "program filter" lines>
set -uo pipefail
list=${1:?usage: tsan-case-filters.sh <file of "program filter" lines>}
failures=0 checked=0
while read -r program filter; do
    [ -n "$program" ] || continue
    # The program's cases as Suite.Case, listed once; gtest's * and ? match as the shell's do.
    mapfile -t cases < <("$program" --gtest_list_tests 2>/dev/null | awk '
        /^[^ ]/ { suite = $1; next }
        /^  / { print suite $1 }')
    IFS=: read -r -a patterns <<<"$filter"
    for pattern in "${patterns[@]}"; do
        checked=$((checked + 1))
        found=""
        for case in "${cases[@]}"; do
            # shellcheck disable=SC2053 # the pattern is a glob on purpose
            if [[ $case == $pattern ]]; then found=1; break; fi
        done
        if [ -z "$found" ]; then
            echo "$(basename "$program"): its ThreadSanitizer case filter's pattern $pattern names no case"
            failures=$((failures + 1))
        fi
    done
done <"$list"
echo "$checked patterns checked, $failures naming no case"
[ "$failures" -eq 0 ]
