#!/usr/bin/env bash
# jalv's own listing of the host presets (its console's "presets" command, in the order its
# Presets menu shows them too): the sixteen presets, each once, under the labels the panel's menu
# shows, which ovra-render --list-presets prints from the same table. The order jalv lists them
# in is lilv's and varies with the process (docs/developers.md); the test prints it.
# Usage: JalvPresetsTest.sh BUNDLE_DIR OVRA_RENDER
set -euo pipefail
uri=${OVRA_LV2_URI:?the test sets the plug-in URI}
bundle=$(cd "$1" 2>/dev/null && pwd || echo "$1")  # hosts need an absolute LV2_PATH
render=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
require_tools jackd jack_wait jalv
[[ -f $bundle/manifest.ttl ]] || fail "no LV2 bundle at $bundle"
[[ -x $render ]] || fail "no ovra-render at $render"
export LV2_PATH=$(dirname "$bundle")
log=$work/jalv.log

# The panel's labels, one per line in preset order: "N  LABEL" with N right-aligned.
"$render" --list-presets | sed -E 's/^ *[0-9]+  //' >"$work/expected"
[[ $(wc -l <"$work/expected") == 16 ]] || fail "ovra-render lists $(wc -l <"$work/expected") presets, not 16"

start_jack
mkfifo "$work/commands"
stdbuf -oL jalv "$uri" <"$work/commands" >"$log" 2>&1 &
pids+=($!)
exec {commands}>"$work/commands"

# jalv reads commands once the plug-in runs, after it has printed its settings.
for _ in $(seq 600); do
    grep -q "^MIDI buffers:" "$log" && break
    kill -0 "${pids[-1]}" 2>/dev/null || fail "jalv exited while starting"
    sleep 0.1
done
grep -q "^MIDI buffers:" "$log" || fail "jalv did not start in 60 s"
echo presets >&$commands

# Each line of the listing is "URI (LABEL)", the first one after jalv's prompt.
pattern="^(> )?($(printf '%s' "$uri" | sed 's/[.]/\\./g'):preset[0-9]+) \\((.*)\\)$"
listing() { sed -nE "s|$pattern|\\2 \\3|p" "$log"; }
for _ in $(seq 300); do
    [[ $(listing | wc -l) -ge 16 ]] && break
    sleep 0.1
done
listing >"$work/listed"
echo "jalv's order:"
sed -E 's/^[^ ]*:preset([0-9]+) /  \1  /' "$work/listed"

[[ $(wc -l <"$work/listed") == 16 ]] || fail "jalv lists $(wc -l <"$work/listed") presets, not 16"
for n in $(seq 16); do
    expected=$(sed -n "${n}p" "$work/expected")
    found=$(grep -F "$uri:preset$n " "$work/listed" || true)
    [[ $(printf '%s' "$found" | grep -c .) == 1 ]] || fail "jalv does not list preset $n exactly once"
    [[ ${found#* } == "$expected" ]] || fail "jalv labels preset $n \"${found#* }\", the panel \"$expected\""
done
echo "PASS: jalv lists the sixteen presets under the panel's labels"
