#!/usr/bin/env bash
# cmake/wine-run against stand-ins for Wine: a start that printed nothing and failed is
# tried three times in all; a program that printed anything, or succeeded, runs once and
# keeps its exit status and output.
set -u
wine_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}

# A stand-in for Wine that counts its starts and then runs the given shell text.
fake() {
    printf '#!/bin/sh\necho x >>"%s/starts"\n%s\n' "$work" "$1" >"$work/wine"
    chmod +x "$work/wine"
    rm -f "$work/starts"
}
starts() { wc -l <"$work/starts" | tr -d ' '; }

fake 'exit 3'
"$wine_run" "$work/wine" prog.exe >"$work/out" 2>"$work/err"
check "silent failure: status" 3 $?
check "silent failure: starts" 3 "$(starts)"
check "silent failure: retries said" 3 "$(grep -c 'before prog.exe printed anything' "$work/err")"

fake 'echo "[  FAILED  ] one test"; exit 1'
"$wine_run" "$work/wine" prog.exe >"$work/out" 2>"$work/err"
check "failure with output: status" 1 $?
check "failure with output: starts" 1 "$(starts)"
check "failure with output: output kept" "[  FAILED  ] one test" "$(cat "$work/out")"

fake 'echo crashed >&2; exit 5'
"$wine_run" "$work/wine" prog.exe >"$work/out" 2>"$work/err"
check "crash after starting: status" 5 $?
check "crash after starting: starts" 1 "$(starts)"
check "crash after starting: stderr kept" crashed "$(cat "$work/err")"

fake 'exit 0'
"$wine_run" "$work/wine" prog.exe >"$work/out" 2>"$work/err"
check "silent success: status" 0 $?
check "silent success: starts" 1 "$(starts)"

fake 'sleep 30'
start=$(date +%s)
timeout 1 "$wine_run" "$work/wine" prog.exe >/dev/null 2>&1
status=$?
check "timeout: status" 124 "$status"
check "timeout: ends at once" 1 "$(( $(date +%s) - start <= 5 ))"

[ "$failures" -eq 0 ] && echo "wine-run: all checks passed"
exit $((failures > 0))
