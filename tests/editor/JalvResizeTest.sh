#!/usr/bin/env bash
# The editor tells jalv its size limits, so that jalv's window can be made as narrow as the
# editor's smallest size. jalv embeds the plug-in's X11 window through suil, which takes the
# minimum-size hint of that window (WM_NORMAL_HINTS) as the minimum of its own widget, and
# without one the last size the editor asked for (1060 x 690 at open); GTK then gives jalv's
# window that minimum plus its menu bar, which is what a window manager enforces. Xvfb runs no
# window manager, so the test reads jalv's minimum from its window's hints and resizes the
# window directly: to about 800 wide and to the minimum, where the whole panel shows scaled
# between ink bars, with the limits still on the plug-in's window afterwards.
# Usage: JalvResizeTest.sh BUNDLE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/jalv-host.sh"

# The minimum or maximum size (WxH) in the WM_NORMAL_HINTS of window $1, empty without one.
size_hint() {
    { xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null || true; } \
        | awk -v which="$2" '$0 ~ "program specified " which " size:" { print $(NF - 2) "x" $NF }'
}

# Waits up to 30 s for window $2's $3 size hint to read $4.
await_hint() {
    local what=$1 window=$2 which=$3 want=$4 i got=""
    for i in $(seq 300); do
        got=$(size_hint "$window" "$which")
        [[ $got == "$want" ]] && { echo "ok: $what: $which size $got"; return 0; }
        sleep 0.1
    done
    fail "$what: $which size ${got:-none}, expected $want"
}

# The size (WxH) of window $1.
size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

start_display
start_jack
start_jalv

plugin=$(window_tree | awk '/ 1060x690\+/ { id = $1 } END { print id }')
top=$(window_tree | awk '/"OVRA": \("jalv.gtk3"/ { print $1; exit }')
[[ -n $plugin && -n $top ]] || fail "no plug-in window ($plugin) or jalv window ($top)"
menu=$(($(size_of "$top" | cut -dx -f2) - 690))  # jalv's menu bar above the plug-in

await_hint "the plug-in's window" "$plugin" minimum 795x518
await_hint "the plug-in's window" "$plugin" maximum 2120x1380
await_hint "jalv's window" "$top" minimum "795x$((518 + menu))"

# The design-size colours of points all over the panel: the four corners on the copper rails,
# the X/Y pad and its dot, the OUTPUT plate and its LEVEL knob.
landmarks=("4 4 copper" "1055 4 copper" "4 685 copper" "1055 650 copper"  # above the corner resizer
           "405 525 flat" "552 576 flat" "1030 630 flat" "869 587 flat")
shot "$work/design.png"
reference=()
for l in "${landmarks[@]}"; do reference+=("$(pixel "$work/design.png" ${l% *})"); done

# A drag of the panel's corner makes the editor ask jalv for a larger size, and suil reads the
# hints again: the minimum stays the editor's, not the size the drag asked for.
point 1056 686
xdotool mousedown 1
for d in 20 40 60 80 100 120 140; do point $((1056 + d)) $((686 + d * 690 / 1060)); sleep 0.05; done
sleep 0.2
xdotool mouseup 1
sleep 0.5
await_hint "jalv's window after a drag of the panel's corner" "$top" minimum "795x$((518 + menu))"
await_hint "the plug-in's window after a drag of the panel's corner" "$plugin" minimum 795x518

# Where the plug-in's window of size W x H shows the design point (x, y): at the largest scale
# that fits, centred. Sets sx, sy (screen).
at() {
    read -r sx sy < <(awk -v W="$1" -v H="$2" -v x="$3" -v y="$4" -v ox="$panelX" -v oy="$panelY" 'BEGIN {
        s = H / 690; if (W / 1060 < s) s = W / 1060
        printf "%d %d\n", ox + (W - 1060 * s) / 2 + x * s, oy + (H - 690 * s) / 2 + y * s }')
}

# Whether the screenshot $1 of a plug-in window of W x H ($2, $3) shows every landmark as at the
# design size (flat parts within 10 per channel, rails copper: far redder than blue) and ink
# in the bars above and below the panel. Says what differs on standard output.
shows_whole_panel() {
    local file=$1 W=$2 H=$3 i x y kind got
    for i in "${!landmarks[@]}"; do
        read -r x y kind <<<"${landmarks[i]}"
        at "$W" "$H" "$x" "$y"
        got=$(screenPixel "$file" "$sx" "$sy")
        if [[ $kind == copper ]]; then
            ((16#${got:0:2} - 16#${got:4:2} >= 40)) || { echo "$x,$y is $got, not copper"; return 1; }
        else
            near "$got" "${reference[i]}" 10 || { echo "$x,$y is $got, at the design size ${reference[i]}"; return 1; }
        fi
    done
    at "$W" "$H" 0 0
    local barTop=$((sy - panelY))
    if ((barTop >= 4)); then
        at "$W" "$H" 1060 690
        local barBottom=$((sy - panelY))
        for x in 2 $((W / 2)) $((W - 3)); do
            for y in 1 $((barTop - 2)) $((barBottom + 2)) $(((barBottom + H) / 2)); do  # clear of the corner resizer
                got=$(screenPixel "$file" $((panelX + x)) $((panelY + y)))
                [[ $got == 201F1B ]] || { echo "bar pixel ($x, $y) is $got"; return 1; }
            done
        done
    fi
}

for shape in "800 715" "795 $((518 + menu))"; do
    read -r width height <<<"$shape"
    want="${width}x$((height - menu))"
    xdotool windowsize --sync "$top" "$width" "$height"
    for i in $(seq 300); do [[ $(size_of "$plugin") == "$want" ]] && break; sleep 0.1; done
    [[ $(size_of "$plugin") == "$want" ]] \
        || fail "jalv's window at $width x $height holds a plug-in window of $(size_of "$plugin"), expected $want"
    echo "ok: jalv's window at $width x $height holds a plug-in window of $want"
    why=""
    for i in $(seq 300); do
        shot "$work/shape.png"
        why=$(shows_whole_panel "$work/shape.png" "$width" $((height - menu))) && break
        sleep 0.1
    done
    [[ -z $why ]] || fail "at $want the panel does not show whole: $why"
    echo "ok: at $want the whole panel shows scaled, with ink bars where there is room"
    await_hint "the plug-in's window at $want" "$plugin" minimum 795x518
    await_hint "the plug-in's window at $want" "$plugin" maximum 2120x1380
done

close_jalv
echo "passed"
