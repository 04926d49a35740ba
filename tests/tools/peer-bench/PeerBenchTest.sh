#!/usr/bin/env bash
# ovra-peer-bench on OVRA alone: a short render completes, is audible and gets a real-time
# factor; bad arguments give one error line and exit 2.
# Usage: PeerBenchTest.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() { echo "FAIL: $*"; failed=1; }

run() {
    "$program" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

run --plugins ovra --seconds 0.5 --runs 1
[[ $status -eq 0 ]] || fail "short OVRA render exited $status: $(cat "$work/err")"
# "OVRA   <median> (<low>-<high>)  1.00 ..." for each score, then the two levels.
line=$(grep -E '^OVRA +[0-9]+ \([0-9]+-[0-9]+\) +1\.00 +[0-9]+ \([0-9]+-[0-9]+\) +1\.00 +-?[0-9.]+ / -?[0-9.]+$' "$work/out")
[[ -n $line ]] || fail "no OVRA result line in: $(cat "$work/out")"
factor=$(awk '{ print $2 }' <<<"$line")
[[ -n $factor && $factor -gt 0 ]] || fail "real-time factor '$factor'"

# Each case: expected exit status, then the arguments.
while IFS='|' read -r expected args; do
    read -r -a argv <<<"$args"
    run "${argv[@]}"
    [[ $status -eq $expected ]] || fail "'$args' exited $status, not $expected"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'$args' printed not one error line: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "'$args' printed results: $(cat "$work/out")"
done <<'CASES'
2|--bundle /nonexistent/OVRA.lv2 --plugins ovra
2|--block 0
2|--block 2.5
2|--rate fast
2|--seconds inf
2|--runs
2|--plugins ovra,nosuch
2|--frobnicate 1
CASES

[[ $failed -eq 0 ]] && echo "passed"
exit $failed
