#!/usr/bin/env bash
# ovra-peer-bench on OVRA alone: a short render completes, is audible and gets a real-time
# factor; presets come from the bundle and sound different; bad arguments give one error line
# and exit 2.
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

run --plugins ovra --presets 5 --seconds 0.5 --runs 1
[[ $status -eq 0 ]] || fail "short OVRA render exited $status: $(cat "$work/err")"
# "OVRA 5   <median> (<low>-<high>)  1.00 ..." for each score, then the two levels.
line=$(grep -E '^OVRA 5 +[0-9]+ \([0-9]+-[0-9]+\) +1\.00 +[0-9]+ \([0-9]+-[0-9]+\) +1\.00 +-?[0-9.]+ / -?[0-9.]+$' "$work/out")
[[ -n $line ]] || fail "no OVRA result line in: $(cat "$work/out")"
factor=$(awk '{ print $3 }' <<<"$line")
[[ -n $factor && $factor -gt 0 ]] || fail "real-time factor '$factor'"

# Two presets, restored from the bundle: each its own line and level, the slower one the
# reference of the ratios.
run --plugins ovra --presets 1,13 --seconds 0.5 --runs 1
[[ $status -eq 0 ]] || fail "two presets exited $status: $(cat "$work/err")"
# The automated held note comes in a table of its own after the others: one line per preset
# with its factor and its share of the settled speed, and the slowest of them named.
sed -n '/^Under automation/,$p' "$work/out" >"$work/automated"
sed -i '/^Under automation/,$d' "$work/out"
[[ $(grep -cE '^OVRA (1|13) +[0-9]+ \([0-9]+-[0-9]+\) +[0-9]+\.[0-9]{2}$' "$work/automated") -eq 2 ]] \
    || fail "not one automated line per preset: $(cat "$work/automated")"
grep -qE '^Slowest under automation: OVRA (1|13), at [0-9]+\.[0-9]{2} of its settled speed\.$' "$work/automated" \
    || fail "no slowest preset under automation: $(cat "$work/automated")"
[[ $(grep -cE '^OVRA (1|13) ' "$work/out") -eq 2 ]] || fail "not one line per preset: $(cat "$work/out")"
[[ $(grep -E '^OVRA (1|13) ' "$work/out" | awk '{ print $NF }' | sort -u | wc -l) -eq 2 ]] \
    || fail "both presets have the same level, so no preset reached the plug-in: $(cat "$work/out")"
grep -qE '^OVRA (1|13) .* 1\.00 ' "$work/out" || fail "no preset is the ratios' reference: $(cat "$work/out")"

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
2|--presets 16
2|--presets 1,x
2|--frobnicate 1
CASES

[[ $failed -eq 0 ]] && echo "passed"
exit $failed
