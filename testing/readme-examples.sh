#!/usr/bin/env bash
# Checks that the test commands the README shows run something: each `./test.sh -R <pattern>`
# names a test of this build, and each `build/<config>/<program> --gtest_filter=<filter>` names a
# program of this build with cases that match.
# Usage: testing/readme-examples.sh <build folder>
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: readme-examples.sh <build folder>}
readme=$root/README.md
failures=0 checked=0

while read -r pattern; do
    checked=$((checked + 1))
    # Read whole before matching: grep -q would close the pipe early and fail ctest's write.
    listed=$(ctest --test-dir "$build" -N -R "$pattern")
    if ! grep -q '^ *Test *#' <<<"$listed"; then
        echo "README: ./test.sh -R $pattern names no test"
        failures=$((failures + 1))
    fi
done < <(grep -o '\./test\.sh -R [^ `)]*' "$readme" | awk '{ print $3 }' | sort -u)

while read -r program filter; do
    checked=$((checked + 1))
    binary=$build/${program#build/*/}
    filter=${filter//\'/}
    if [ ! -x "$binary" ]; then
        echo "README: $program is no program of this build"
        failures=$((failures + 1))
    elif ! grep -q '^  ' <<<"$("$binary" --gtest_list_tests --gtest_filter="$filter" 2>/dev/null)"; then
        echo "README: $program --gtest_filter=$filter runs no case"
        failures=$((failures + 1))
    fi
done < <(grep -o 'build/[a-z]*/[^ `]* --gtest_filter=[^ `]*' "$readme" | sed 's/ --gtest_filter=/ /' | sort -u)

if [ $checked -eq 0 ]; then
    echo "README: no test command found to check"
    exit 1
fi
echo "README: $checked test commands checked, $failures name nothing"
exit $((failures > 0))
