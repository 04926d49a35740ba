#!/usr/bin/env bash
# Clicks and drags on the panel inside a real LV2 host reach the editor: the language switch
# changes what the panel shows, and knob and socket gestures change parameters as the host
# sees them (the patch:Set messages on the plug-in's atom output, which jalv prints).
# Usage: JalvClickTest.sh BUNDLE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/jalv-host.sh"

start_display
start_jack
start_jalv

# A new instance shows Swedish: the SV face lit, EN on the rim colour, Swedish section titles.
shot "$work/swedish.png"
expect_near "lit SV face" "$work/swedish.png" 236 20 EFBA68 24
expect_near "unlit EN half" "$work/swedish.png" 270 20 75674D 24

click 284 27
await_colour "lit EN face after the click" 270 20 EFBA68 "$work/english.png"
expect_near "unlit SV half after the click" "$work/english.png" 236 20 75674D 24
for box in "EN half:267 14 34 26" "mixer title:775 79 151 23" "RESET text:913 15 133 40"; do
    n=$(changed_pixels "$work/swedish.png" "$work/english.png" ${box#*:})
    ((n > 40)) || fail "the ${box%%:*} shows no change after the click on EN ($n pixels differ)"
    echo "ok: ${box%%:*} changed in $n pixels"
done
grep -q '"en"' "$work/.config/Zembrak/TORVALA.settings" 2>/dev/null \
    || fail "the settings file does not record English after the click"
echo "ok: the settings file records English"

# FORM A (r0, knob centre (52, 158)): 27 pixels up raise it by 27 / 135 = 0.2.
drag_up 52 158 27
# SUB (r5, knob centre (869, 158)) with Shift held: 90 pixels up raise it by 90 / 900 = 0.1.
xdotool keydown shift
drag_up 869 158 90
xdotool keyup shift
# A right-click returns FORM A to the preset's value.
click 52 158 3
# An unconnected socket (r32, cell centre (414, 164)) connects at 0.5 when clicked.
click 414 164
# The audio thread reports the last changes with its next block, which a busy machine delays:
# the host must have seen the socket's value before it closes.
for i in $(seq 600); do
    [[ $(reported r32 | tail -1) == 0.5* ]] && break
    sleep 0.1
done

close_jalv

expect_values() {
    local what=$1 parameter=$2 want=$3 got
    got=$(reported "$parameter" | tail -1)
    close_to "$got" "$want" 0.0001 || fail "$what: the host saw $parameter at ${got:-nothing}, expected $want"
    echo "ok: $what: the host saw $parameter at $got"
}
r0=$(default_of r0) r5=$(default_of r5)
raised=$(reported r0 | sort -g | tail -1)
close_to "$raised" "$(awk -v v="$r0" 'BEGIN { print v + 0.2 }')" 0.0001 \
    || fail "drag on FORM A: the host saw r0 reach ${raised:-nothing}, expected $r0 + 0.2"
echo "ok: drag on FORM A: the host saw r0 go from $r0 to $raised"
expect_values "Shift drag on SUB" r5 "$(awk -v v="$r5" 'BEGIN { print v + 0.1 }')"
expect_values "right-click on FORM A" r0 "$r0"
expect_values "click on an unconnected socket" r32 0.5
echo "passed"
