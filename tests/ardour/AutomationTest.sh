#!/usr/bin/env bash
# OVRA in Ardour, in either of its formats. Automation drawn in Ardour plays into OVRA: a
# session with a held note and a FILTER lane that ramps from 0.1 to 0.9 exports brighter at the
# end than at the start, and so does the same session after a second Ardour process has opened
# and saved it again. Ardour runs headless on its dummy backend (ardour7-lua) and exports with
# ardour7-export, each in a process of its own.
# For the VST3, whose parameters Ardour shows as controls that follow the plug-in, the controls
# also show OVRA's defaults as it is inserted, the values set from Lua once set, and the same
# again after reopening: each of the 96 by index, name and value, normalised over its range.
# Ardour shows the LV2's parameters as patch properties that never show the plug-in's values,
# so only the sound tells there.
# Usage: AutomationTest.sh lv2|vst3 BUNDLE_DIR WAV_BRIGHTNESS OVRA_RENDER
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
format=$1 brightness=$3 render=$4
bundle=$(cd "$2" 2>/dev/null && pwd || echo "$2")  # hosts need absolute paths
require_tools ardour7-lua ardour7-export
[[ -x $brightness ]] || fail "no brightness tool at $brightness"
[[ -x $render ]] || fail "no ovra-render at $render"
log=$work/ardour.log
source "$here/ardour-host.sh"

# OVRA's own table of parameters, from ovra-render --list: id, range, default and host name.
declare -A low high default name
while IFS=$'\t' read -r id l h d n; do
    low[$id]=$l high[$id]=$h default[$id]=$d name[$id]=$n
done < <("$render" --list | sed -E 's/^(r[0-9]+) +(\S+) to (\S+) +default +(\S+) +(.*)$/\1\t\2\t\3\t\4\t\5/; s/  \([^()]*\)$//; s/  \/  .*$//')
((${#name[@]} == 96)) || fail "ovra-render --list gave ${#name[@]} parameters, not 96"

case $format in
lv2)
    id=${OVRA_LV2_URI:?the test sets the plug-in URI}
    [[ -f $bundle/manifest.ttl ]] || fail "no LV2 bundle at $bundle"
    # Only the folder of the bundle under test: no installed copy of OVRA can stand in for it.
    export LV2_PATH=$(dirname "$bundle")
    ;;
vst3)
    index_vst3 "$bundle"
    id=$vst3Id
    ;;
*) fail "usage: AutomationTest.sh lv2|vst3 BUNDLE_DIR WAV_BRIGHTNESS OVRA_RENDER" ;;
esac

# A real parameter value as the host's control holds it: the LV2's as it is, the VST3's
# normalised over the parameter's range.
host_value() {
    if [[ $format == vst3 ]]; then
        awk -v v="$2" -v l="${low[$1]}" -v h="${high[$1]}" 'BEGIN { printf "%.9g", (v - l) / (h - l) }'
    else
        echo "$2"
    fi
}

# SYMBOL=VALUE,... in real values into the host's values.
host_values() {
    local pair out=()
    for pair in ${1//,/ }; do out+=("${pair%%=*}=$(host_value "${pair%%=*}" "${pair#*=}")"); done
    local IFS=,
    echo "${out[*]}"
}

# The 96 controls, as the Lua scripts printed them at WHEN, against OVRA's defaults with the
# real values of CHANGES (SYMBOL=VALUE,...) over them: name and value, to 1e-6 (the plug-in
# holds floats). SKIP is a symbol whose lane decides its value.
expect_controls() {
    local when=$1 changes=$2 skip=${3:-} expected=() pair id index lines
    for ((index = 0; index < 96; index++)); do expected[index]=${default[r$index]}; done
    for pair in ${changes//,/ }; do
        id=${pair%%=*}
        expected[${id#r}]=${pair#*=}
    done
    lines=$(grep "^control $when " "$log" | tail -96)
    (($(wc -l <<<"$lines") == 96)) || fail "Ardour printed no 96 controls $when"
    for ((index = 0; index < 96; index++)); do
        id=r$index
        [[ $id == "$skip" ]] && continue
        local line value label
        line=$(grep "^control $when $id " <<<"$lines" | tail -1)
        [[ -n $line ]] || fail "no control $id $when"
        read -r _ _ _ value label <<<"$line"
        [[ $label == "${name[$id]}" ]] || fail "$when: the control for $id is labelled '$label', not '${name[$id]}'"
        awk -v a="$value" -v b="$(host_value "$id" "${expected[index]}")" 'BEGIN { exit !((a - b) ^ 2 <= 1e-12) }' \
            || fail "$when: $id (${name[$id]}) shows $value, not $(host_value "$id" "${expected[index]}") (${expected[index]})"
    done
    echo "ok: $when, Ardour's 96 controls show OVRA's values${changes:+ with ${changes//,/ }}${skip:+ (but $skip, under its lane)}"
}

# ardour7-export exits 0 whatever happens; only the file it writes tells. On a loaded machine
# it sometimes never starts: its main thread waits in Session::start_audio_export for a butler
# that waits in turn, and no progress ever shows. An attempt that shows none in 150 s is ended
# and made again, up to three times; a working export shows its first progress within seconds.
export_session() {
    local dir=$1 wav=$2 attempt pid status
    for attempt in 1 2 3; do
        rm -f "$wav"
        # Unbuffered, so that its progress shows while it runs.
        stdbuf -o0 -e0 ardour7-export -b float -o "$wav" "$dir" song >"$work/export.log" 2>&1 & pid=$!
        for _ in $(seq 1500); do
            kill -0 "$pid" 2>/dev/null || break
            grep -q "Exporting Audio" "$work/export.log" && break
            sleep 0.1
        done
        if ! grep -q "Exporting Audio" "$work/export.log" && kill -0 "$pid" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            cat "$work/export.log" >>"$log"
            echo "ardour7-export attempt $attempt showed no progress in 150 s; ended" >>"$log"
            continue
        fi
        status=0
        wait "$pid" || status=$?
        cat "$work/export.log" >>"$log"
        ((status == 0)) || fail "ardour7-export failed on $dir"
        break
    done
    # 4.5 s of stereo float at 48 kHz, and a header.
    (($(stat -c %s "$wav" 2>/dev/null || echo 0) > 1728000)) || fail "ardour7-export wrote no 4.5 s file from $dir"
}

# Mean frequency (Hz) of a stretch, into the variable named first.
measure() {
    local -n into=$1
    local line
    line=$("$brightness" "$2" "$3" "$4") || fail "cannot measure $2 from $3 to $4 s"
    into=${line%% *}
}

# Dark: FILTER at 0.1 until 1 s. Bright: FILTER at 0.9 from 3 s. The note ends at 4 s.
# Sets early and late.
expect_brightening() {
    local what=$1 wav=$2
    measure early "$wav" 0.3 0.8
    measure late "$wav" 3.3 3.8
    awk -v e="$early" -v l="$late" 'BEGIN { exit !(l >= 3 * e) }' \
        || fail "$what: FILTER's ramp did not brighten the note (mean frequency $early Hz early, $late Hz late)"
    echo "ok: $what: mean frequency $early Hz with FILTER at 0.1, $late Hz at 0.9"
}

# A steady sound: DRIFT 0, FINE 0.5 (oscillator B in tune), NOISE 0, LFO A > SHAPE 0 and
# LFO B > PAN 0. The LFOs, the drift, the noise and a detuned oscillator B run freely from the
# moment a host starts the plug-in, so a held note's colour depends on how long the host ran it
# before the note, and before an export Ardour runs it for a number of cycles that varies on a
# loaded machine. With the default sound, notes started at different times after a start measure
# up to 10 % apart in these stretches; with this one, under 1 %.
sound=r24=0,r3=0.5,r6=0,r33=0,r47=0
# Edits a held note without the modulation wheel does not hear, set with the sound and checked
# after reopening: GLIDE, RELEASE, and the whole MOD row of the matrix, negative depths too.
edits=r7=0.77,r19=0.64,r72=-0.9,r73=-0.55,r74=-0.2,r75=0.15,r76=0.5,r77=0.85,r78=1,r79=-1

ardour7-lua "$here/make-session.lua" "$work/song" song "$format" "$id" "$(host_values "$sound,$edits")" >>"$log" 2>&1 \
    || fail "the session could not be made"
if [[ $format == vst3 ]]; then
    expect_controls inserted ""
    expect_controls edited "$sound,$edits"
fi
export_session "$work/song" "$work/first.wav"
expect_brightening "first export" "$work/first.wav"
early1=$early late1=$late

ardour7-lua "$here/reopen-session.lua" "$work/song" song "$format" >>"$log" 2>&1 \
    || fail "the second Ardour process did not find the FILTER lane as saved"
grep -q '^reopened: FILTER lane with 4 points' "$log" || fail "the second process did not report the lane"
echo "ok: a second Ardour process reopened the session, found the lane and saved it again"
[[ $format == vst3 ]] && expect_controls reopened "$sound,$edits" r12
export_session "$work/song" "$work/second.wav"
expect_brightening "export after reopening" "$work/second.wav"
early2=$early late2=$late

# The same brightening: both stretches measure the same in both exports, to 1 %.
awk -v a="$early1" -v b="$early2" -v c="$late1" -v d="$late2" \
    'function near(x, y) { return (x - y) ^ 2 <= (0.01 * x) ^ 2 } BEGIN { exit !(near(a, b) && near(c, d)) }' \
    || fail "the reopened session brightens differently: $early1 -> $late1 Hz before, $early2 -> $late2 Hz after"
echo "ok: the reopened session brightens the same: $early2 -> $late2 Hz"
echo "passed"
