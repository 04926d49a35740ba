#!/usr/bin/env bash
# A knob moved on OVRA's own panel, in Ardour's own window, is recorded on a lane in Touch: the
# VST3 instance in a session whose FILTER lane lies flat at 0.1 in Touch, the transport rolling,
# a drag of 54 pixels up on the panel's FILTER knob (0.4 of its range), then stop and save. The
# saved lane, read back by a second Ardour process, rises through the values of the drag to 0.5.
# Ardour runs on a private JACK server on the dummy backend, under a private Xvfb, which has
# no window manager: the keys go to the window that xdotool focuses.
# Usage: TouchTest.sh VST3_BUNDLE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bundle=$(cd "$1" 2>/dev/null && pwd || echo "$1")  # hosts need absolute paths
require_tools ardour ardour7-lua Xvfb jackd jack_wait xdotool xwininfo import compare
log=$work/ardour.log
source "$here/ardour-host.sh"
index_vst3 "$bundle"

start_jack
ardour7-lua "$here/make-session.lua" "$work/song" song vst3 "$vst3Id" "" >>"$log" 2>&1 \
    || fail "the session could not be made"
ardour7-lua "$here/touch-session.lua" "$work/song" song >"$work/touch.log" 2>&1 \
    || { cat "$work/touch.log" >>"$log"; fail "the session could not be readied for Touch"; }
read -r _ routeId pluginId < <(grep '^ids ' "$work/touch.log")
[[ -n $pluginId ]] || fail "the second Ardour process named no plug-in"

# Ardour's window starts on JACK without asking, as after a first run that chose it (.a7 marks
# that run, which would otherwise begin with a welcome dialog), and opens the plug-in's window
# at (100, 100), as a session saved with that window open does.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="256" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1"><MIDIDevices/></State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
session=$work/song/song.ardour
window="<Extra><UI><Window name=\"P-$routeId-$pluginId\" visible=\"1\" x-off=\"100\" y-off=\"100\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/></UI></Extra>"
grep -q '<UI>' "$session" && fail "the session already holds window state"
sed -i "s|^</Session>|$window\n</Session>|" "$session"

start_private_xvfb "$work" || fail "Xvfb did not start"
pids+=("$XVFB_PID")
ardour -n -a "$session" >"$work/gui.log" 2>&1 &
ardourPid=$!
pids+=($ardourPid)

alive() { kill -0 "$ardourPid" 2>/dev/null || { cat "$work/gui.log" >>"$log"; fail "Ardour exited $*"; }; }
shot() { import -window root "$@"; }
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }

# The panel: the plug-in's own 1060 x 690 window, once it holds still and shows its ink
# background at (305, 300) of the design.
panelX="" panelY="" previous=""
for i in $(seq 1200); do
    alive "while opening the session"
    origin=$(xwininfo -root -tree 2>/dev/null | awk '/ 1060x690\+/ { last = $NF } END { print last }') || true
    if [[ -n $origin && $origin == "$previous" ]]; then
        panelX=$(echo "$origin" | cut -d+ -f2) panelY=$(echo "$origin" | cut -d+ -f3)
        shot "$work/panel.png"
        [[ $(pixel "$work/panel.png" $((panelX + 305)) $((panelY + 300))) == 201F1B ]] && break
    fi
    panelX=""
    previous=$origin
    sleep 0.1
done
[[ -n $panelX ]] || fail "Ardour showed no painted OVRA panel in 120 s"
echo "ok: Ardour opened the session and OVRA's panel at ($panelX, $panelY)"
main=$(xdotool search --name "song - Ardour" | head -1)
[[ -n $main ]] || fail "no window of Ardour's is named after the session"

# The transport bar, left of the meters: its clocks run while the transport rolls.
transport() { shot -crop 900x65+0+25 +repage "$1"; }
differs() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) != 0 ]]; }
# holds_still CAPTURE TIMES PAUSE [CHECK...]: true once TIMES captures in a row, PAUSE seconds
# apart, show the same as the one before (at most 600 captures); CHECK runs before each.
holds_still() {
    local capture=$1 times=$2 pause=$3 still=0 i
    shift 3
    "$capture" "$work/still-a.png"
    for i in $(seq 600); do
        (($# == 0)) || "$@"
        sleep "$pause"
        "$capture" "$work/still-b.png"
        if differs "$work/still-a.png" "$work/still-b.png"; then still=0; else ((still += 1)); fi
        ((still == times)) && return 0
        mv "$work/still-b.png" "$work/still-a.png"
    done
    return 1
}
press() { xdotool windowfocus --sync "$main" key "$1"; }

transport "$work/stopped.png"
press space
for i in $(seq 600); do
    alive "as the transport started"
    transport "$work/rolling.png"
    differs "$work/stopped.png" "$work/rolling.png" && break
    sleep 0.1
done
differs "$work/stopped.png" "$work/rolling.png" || fail "the transport did not start in 60 s"

# FILTER's knob centre is (800, 301) of the design; 135 pixels are its whole range. The pointer
# comes in from below first, as a hand does: the panel takes a press only where the pointer has
# been seen.
x=$((panelX + 800)) y=$((panelY + 301))
xdotool mousemove --sync "$x" $((y + 20))
xdotool mousemove --sync "$x" "$y"
xdotool mousedown 1
for ((d = 2; d <= 54; d += 2)); do xdotool mousemove --sync "$x" $((y - d)); sleep 0.02; done
# A hand holds the knob a moment at its goal, and so does this: until the knob and its value
# (the design's box (766, 256, 69, 95)) have shown the same for three shots running, and then
# while the transport bar shows five more positions. On a loaded machine the release otherwise
# reaches Ardour with the last moves, and the gesture ends before Ardour has recorded the value
# they set.
knob() { shot -crop 69x95+$((panelX + 766))+$((panelY + 256)) +repage "$1"; }
holds_still knob 3 0.1 alive "during the drag" || fail "the FILTER knob did not settle in 60 s"
transport "$work/a.png"
moves=0
for i in $(seq 600); do
    alive "during the drag"
    sleep 0.05
    transport "$work/b.png"
    differs "$work/a.png" "$work/b.png" && ((moves += 1))
    ((moves == 5)) && break
    mv "$work/b.png" "$work/a.png"
done
((moves == 5)) || fail "the transport stood still while the knob was held"
xdotool mouseup 1

# Stop, and save once the transport bar has stood still for a second (Ardour ends the Touch
# pass as it stops).
press space
holds_still transport 5 0.2 || fail "the transport did not stop in 120 s"
# Ardour writes the session beside it and renames the finished file over it.
saved=$(stat -c %y "$session")
press ctrl+s
for i in $(seq 600); do
    alive "while saving"
    [[ $(stat -c %y "$session") != "$saved" ]] && break
    sleep 0.1
done
[[ $(stat -c %y "$session") != "$saved" ]] || fail "Ardour did not save the session in 60 s"
# Quit as a user does, so that Ardour leaves the session as after any day's work.
press ctrl+q
for i in $(seq 600); do kill -0 "$ardourPid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ardourPid" 2>/dev/null && fail "Ardour did not quit in 60 s"
wait "$ardourPid" 2>/dev/null || true
echo "ok: Ardour rolled, took the drag, stopped, saved and quit"

ardour7-lua "$here/print-lane.lua" "$work/song" song vst3 r12 >"$work/lane.log" 2>&1 \
    || { cat "$work/lane.log" >>"$log"; fail "the saved session does not open: $(grep -v '^point' "$work/lane.log" | tail -5)"; }
grep -q "^touch true" "$work/lane.log" || fail "the saved FILTER lane is no longer in Touch"
awk '/^point / { v = $3; if (v > max) max = v; if (v > 0.11 && v < 0.49) between[sprintf("%.3f", v)] = 1 }
     END { n = 0; for (k in between) n++
           printf "%d values between, %.4f at most\n", n, max
           exit !(n >= 2 && max > 0.49 && max < 0.51) }' "$work/lane.log" >"$work/verdict" \
    || fail "the FILTER lane did not record the drag from 0.1 to 0.5: $(cat "$work/verdict"); $(grep -c '^point' "$work/lane.log") points"
echo "ok: the FILTER lane recorded the drag: $(cat "$work/verdict")"
echo "passed"
