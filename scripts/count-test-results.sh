#!/usr/bin/env bash
# Prints "<cases run> <skipped> <failed>" over the GoogleTest JSON reports in a folder.
# A program that ended before writing its report (a crash, a hang) left a <program>.unfinished
# file instead and counts as one failed case.
set -euo pipefail
folder=${1:?usage: count-test-results.sh <results folder>}
cases=0 skipped=0 failed=0
for json in "$folder"/*.json; do
    [ -f "$json" ] || continue
    n=$(grep -m1 -o '"tests": [0-9]*' "$json" | grep -o '[0-9]*$' || true)
    f=$(grep -m1 -o '"failures": [0-9]*' "$json" | grep -o '[0-9]*$' || true)
    s=$(grep -c '"result": "SKIPPED"' "$json" || true)
    cases=$((cases + ${n:-0}))
    failed=$((failed + ${f:-0}))
    skipped=$((skipped + ${s:-0}))
done
for unfinished in "$folder"/*.unfinished; do
    [ -f "$unfinished" ] && failed=$((failed + 1))
done
echo "$cases $skipped $failed"
