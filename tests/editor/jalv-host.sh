# Sourced by the real-host editor tests: runs the built bundle's editor inside Debian's jalv
# (GTK 3, embedding the plug-in's X11 window through suil) with a private JACK server on the
# dummy backend, under a private Xvfb. Everything started here is stopped by its PID on exit.
set -euo pipefail

uri=${OVRA_LV2_URI:?the test sets the plug-in URI}
bundle=$(cd "$1" 2>/dev/null && pwd || echo "$1")  # hosts need an absolute LV2_PATH
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
log=$work/jalv.log
require_tools Xvfb jackd jack_wait jalv.gtk3 xdotool xwininfo import convert
[[ -f $bundle/manifest.ttl ]] || fail "no LV2 bundle at $bundle"

# The plug-in writes the family settings file under HOME, which is the work folder.
export LV2_PATH=$(dirname "$bundle")

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

start_display() {
    start_private_xvfb "$work" || fail "Xvfb did not start"
    pids+=("$XVFB_PID")
}

# The window tree of the display. xwininfo gives up with an error when a window goes away while
# it walks the tree, which GTK's layout does often at start; the callers look again.
window_tree() { xwininfo -root -tree 2>/dev/null || true; }

# Sets panelX, panelY: the screen position of the plug-in's own 1060 x 690 window.
start_jalv() {
    # Line-buffered, so that what jalv prints reaches the log as it happens, not when it exits
    # (stdbuf then runs jalv in its own place, under the same process id).
    stdbuf -oL jalv.gtk3 -d "$uri" >"$work/jalv.log" 2>&1 &
    jalvPid=$!
    pids+=($jalvPid)
    local i origin="" previous=""
    # GTK lays the window out in steps: accept a position once it holds still for a moment
    # and the panel's ink background and copper rail show there.
    for i in $(seq 600); do
        kill -0 "$jalvPid" 2>/dev/null || fail "jalv exited while opening"
        origin=$(window_tree | awk '/ 1060x690\+/ { last = $NF } END { print last }')
        if [[ -n $origin && $origin == "$previous" ]]; then
            panelX=$(echo "$origin" | cut -d+ -f2)
            panelY=$(echo "$origin" | cut -d+ -f3)
            shot "$work/first.png"
            if [[ $(pixel "$work/first.png" 305 300) == 201F1B ]] && near "$(pixel "$work/first.png" 5 345)" 714731 24; then
                return 0
            fi
        fi
        previous=$origin
        sleep 0.1
    done
    fail "no painted 1060 x 690 plug-in window appeared (last position: ${origin:-none})"
}

shot() { import -window root "$1"; }

# Colour (RRGGBB) of the design point (x, y) of the panel in a screenshot.
pixel() { screenPixel "$1" $((panelX + $2)) $((panelY + $3)); }

# Whether RRGGBB $1 lies within $3 per channel of RRGGBB $2.
near() {
    local a=$1 b=$2 tolerance=$3 i
    for i in 0 2 4; do
        local d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= tolerance)) || return 1
    done
}

expect_near() {
    local what=$1 file=$2 x=$3 y=$4 want=$5 tolerance=$6 got
    got=$(pixel "$file" "$x" "$y")
    near "$got" "$want" "$tolerance" || fail "$what at ($x, $y): $got, expected about $want"
    echo "ok: $what at ($x, $y) is $got"
}

# Waits up to 30 s for the next repaints to show about RRGGBB $4 at the design point ($2, $3),
# then takes the screenshot $5 (the panel repaints 30 times a second).
await_colour() {
    local what=$1 x=$2 y=$3 want=$4 file=$5 i got=""
    for i in $(seq 300); do
        shot "$file"
        got=$(pixel "$file" "$x" "$y")
        near "$got" "$want" 24 && { echo "ok: $what at ($x, $y) is $got"; return 0; }
        sleep 0.1
    done
    fail "$what at ($x, $y): $got, expected about $want"
}

# Number of pixels that differ between two screenshots inside the design box (x, y, w, h).
changed_pixels() {
    local count
    count=$(compare -metric AE -extract "$5x$6+$((panelX + $3))+$((panelY + $4))" "$1" "$2" null: 2>&1) || true
    [[ $count =~ ^[0-9]+$ ]] || fail "could not compare $1 with $2: $count"
    echo "$count"
}

# The pointer as a user moves it: XTest events, which the server delivers like a real device's
# to the window under the pointer. Events sent with XSendEvent (xdotool's --window) reach only
# the window named and its ancestors, never a child window owned by another client, and the
# plug-in's window inside jalv's is one: clicks sent that way never reach the panel.
point() { xdotool mousemove --sync $((panelX + $1)) $((panelY + $2)); }
click() { point "$1" "$2"; xdotool click "${3:-1}"; sleep 0.2; }

# Presses at the design point (x, y), moves straight up by dy pixels in steps and releases.
drag_up() {
    local x=$1 y=$2 dy=$3 d
    point "$x" "$y"
    xdotool mousedown 1
    for ((d = 5; d < dy; d += 5)); do point "$x" $((y - d)); sleep 0.02; done
    point "$x" $((y - dy))
    sleep 0.1
    xdotool mouseup 1
    sleep 0.2
}

# The values of parameter $1 (r0 to r95) that the plug-in reported to jalv as patch:Set on its
# atom output, one a line, in order. jalv prints them (with -d) as it passes them to the UI.
reported() {
    awk -v property="patch:property <$uri:$1>" '
        index($0, property) { getline; if (match($0, /"[^"]*"/)) print substr($0, RSTART + 1, RLENGTH - 2) }
    ' "$work/jalv.log"
}

# The default of parameter $1 as the bundle's Turtle gives it.
default_of() {
    awk -v subject="plug:$1" '$1 == subject { found = 1 } found && /lv2:default/ { print $2; exit }' "$bundle/dsp.ttl"
}

# Whether the numbers $1 and $2 differ by at most $3.
close_to() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(a != "" && d <= t && -d <= t) }'; }

# Closes jalv as a user would stop it and checks that it went without a crash.
close_jalv() {
    kill -INT "$jalvPid"
    local i status=0
    for i in $(seq 600); do kill -0 "$jalvPid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$jalvPid" 2>/dev/null && fail "jalv did not close within 60 s"
    wait "$jalvPid" || status=$?
    ((status == 0)) || fail "jalv exited with status $status"
    if grep -qiE "segmentation|core dumped|abort|assert" "$work/jalv.log"; then fail "jalv reported a crash"; fi
    echo "ok: jalv closed cleanly"
}
