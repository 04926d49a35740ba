#!/usr/bin/env bash
# The standalone OVRA started without a display it can open: with DISPLAY unset, empty, naming
# a display that no server has (:99 unless someone's server is there) or one libX11 cannot
# parse, it writes one line that says it cannot open the display (naming it, where there is a
# name) and exits with status 1, before it looks for audio devices.
# Usage: NoDisplayTest.sh OVRA_EXECUTABLE
set -uo pipefail

app=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -x $app ]] || fail "no standalone executable at $app"
export HOME=$work

free=99
while [[ -e /tmp/.X$free-lock || -e /tmp/.X11-unix/X$free ]]; do free=$((free + 1 + RANDOM % 1000)); done

# Each case: how DISPLAY is given, and what the line must say.
cases=(
    "unset|cannot open the display: DISPLAY is not set"
    "=|cannot open the display: DISPLAY is not set"
    "=:$free|cannot open the display \":$free\""
    "=:none|cannot open the display \":none\""
)
for case in "${cases[@]}"; do
    given=${case%%|*} expected="ovra: ${case#*|}"
    if [[ $given == unset ]]; then
        env -u DISPLAY timeout 60 "$app" >"$work/out.txt" 2>&1
    else
        env DISPLAY="${given#=}" timeout 60 "$app" >"$work/out.txt" 2>&1
    fi
    status=$?
    lines=$(wc -l <"$work/out.txt")
    ((status == 1)) || fail "DISPLAY $given: exit status $status, not 1: $(head -5 "$work/out.txt")"
    ((lines == 1)) || fail "DISPLAY $given: $lines lines, not one: $(head -5 "$work/out.txt")"
    [[ $(cat "$work/out.txt") == "$expected" ]] || fail "DISPLAY $given: '$(cat "$work/out.txt")', not '$expected'"
    [[ ! -e $HOME/.config ]] || fail "DISPLAY $given: the application went on to its settings"
    echo "ok: DISPLAY $given: '$expected', status 1"
done
echo "passed"
