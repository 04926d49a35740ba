# Sourced by the real-host editor tests: runs the built bundle's editor inside Debian's jalv
# (GTK 3, embedding the plug-in's X11 window through suil) with a private JACK server on the
# dummy backend, under a private Xvfb. Everything started here is stopped by its PID on exit.
set -euo pipefail

uri="https://zembrak.audio/lv2/Ovra"
bundle=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-jalv.XXXXXX")
pids=()

fail() { echo "FAIL: $*" >&2; [[ -f $work/jalv.log ]] && tail -20 "$work/jalv.log" >&2; exit 1; }

cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
    # JACK leaves its semaphores and sockets behind when its processes are stopped.
    rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_"$JACK_DEFAULT_SERVER"_*
}
trap cleanup EXIT

for tool in Xvfb jackd jack_wait jalv.gtk3 xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/ensure-packages build test installs it)"
done
[[ -f $bundle/manifest.ttl ]] || fail "no LV2 bundle at $bundle"

# The plug-in writes the family settings file under HOME: keep it inside the work folder.
export HOME=$work NO_AT_BRIDGE=1 LV2_PATH=$(dirname "$bundle")
export JACK_DEFAULT_SERVER=ovra-test-$$ JACK_NO_START_SERVER=1

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

start_display() {
    start_private_xvfb "$work" || fail "Xvfb did not start"
    pids+=("$XVFB_PID")
}

start_jack() {
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jack.log" 2>&1 &
    pids+=($!)
    local i
    for i in $(seq 50); do
        [[ $(jack_wait -c 2>/dev/null) == running ]] && return 0  # "not running" otherwise
        sleep 0.1
    done
    fail "the JACK server did not start"
}

# Sets panelX, panelY: the screen position of the plug-in's own 1060 x 690 window.
start_jalv() {
    jalv.gtk3 -d "$uri" >"$work/jalv.log" 2>&1 &
    jalvPid=$!
    pids+=($jalvPid)
    local i origin="" previous=""
    # GTK lays the window out in steps: accept a position once it holds still for a moment
    # and the panel's ink background and copper rail show there.
    for i in $(seq 150); do
        kill -0 "$jalvPid" 2>/dev/null || fail "jalv exited while opening"
        origin=$(xwininfo -root -tree 2>/dev/null | awk '/ 1060x690\+/ { last = $NF } END { print last }')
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
pixel() {
    local x=$((panelX + $2)) y=$((panelY + $3))
    convert "$1" -format "%[hex:p{$x,$y}]" info: | cut -c1-6
}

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

# Closes jalv as a user would stop it and checks that it went without a crash.
close_jalv() {
    kill -INT "$jalvPid"
    local i status=0
    for i in $(seq 100); do kill -0 "$jalvPid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$jalvPid" 2>/dev/null && fail "jalv did not close within 10 s"
    wait "$jalvPid" || status=$?
    ((status == 0)) || fail "jalv exited with status $status"
    if grep -qiE "segmentation|core dumped|abort|assert" "$work/jalv.log"; then fail "jalv reported a crash"; fi
    echo "ok: jalv closed cleanly"
}
