#!/usr/bin/env bash
# The standalone OVRA, headless: it starts with a private JACK server (dummy backend) as its
# audio device, shows the panel and the on-screen keyboard, plays into JACK a note clicked on
# that keyboard, middle C from the computer's A and the notes of a JACK MIDI client sent to
# its JACK MIDI port, lays the panel and the keyboard out at every size a window manager gives
# the window and after a drag of the panel's corner, and quits cleanly when its window's close
# button is clicked, keeping the sound in its settings file. Run under tests/editor/with-xvfb.sh, which provides DISPLAY.
# Usage: StandaloneTest.sh OVRA_EXECUTABLE JACK_PEAK_EXECUTABLE
set -euo pipefail

app=$1
listen=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
log=$work/app.log
require_tools jackd jack_wait jack_lsp jack_connect jack_disconnect jack_midiseq xdotool xwininfo import convert
[[ -x $app ]] || fail "no standalone executable at $app"
[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY (run this under tests/editor/with-xvfb.sh)"

# The application keeps its settings and the family settings file under HOME, the work folder.
start_jack

# The framework reads the application's device choice from its settings file.
mkdir -p "$HOME/.config/Zembrak"
settings=$HOME/.config/Zembrak/OVRA.settings
cat >"$settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioDeviceRate="48000"
                 audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
EOF

"$app" >"$work/app.log" 2>&1 &
appPid=$!
pids+=($appPid)

# Its window, and where the panel and the keyboard are in it: the framework's own title bar
# and the window's border around the content, which is the 1060 x 690 panel with the keyboard
# under it.
awaitWindow "$appPid" '^OVRA$'
readGeometry
border=$(((winW - 1060) / 2))
((border >= 1 && winH == 690 + 106 + title + 2 * border)) || fail "the window is $winW x $winH, expected the panel with a keyboard"
echo "ok: window $window at ($winX, $winY), $winW x $winH, border $border"
contentOf

awaitLayout open
echo "ok: the panel is painted, the keyboard under it"
keyX=$((contentX + 545)) keyY=$((contentY + 690 + 106 * 4 / 5))

quiet=$("$listen" 0.5 OVRA:out_1 OVRA:out_2) || fail "could not listen to the application"
awk '{ exit !($2 < 0.0001 && $3 < 0.0001) }' <<<"$quiet" || fail "sound before any note: $quiet"
echo "ok: silence before the note ($quiet)"

"$listen" 2.5 OVRA:out_1 OVRA:out_2 >"$work/note.txt" 2>&1 &
listener=$!
pids+=($listener)
sleep 0.3
xdotool mousemove --sync "$keyX" "$keyY" mousedown 1
sleep 0.4
import -window root "$work/held.png"
sleep 0.4
xdotool mouseup 1
wait "$listener" || fail "could not listen to the note: $(cat "$work/note.txt")"
note=$(cat "$work/note.txt")
awk '{ exit !($2 > 0.01 && $3 > 0.01 && $2 < 2 && $3 < 2) }' <<<"$note" || fail "no sound from the clicked key: $note"
echo "ok: the clicked key sounded ($note)"
got=$(screenPixel "$work/held.png" "$keyX" "$keyY")
near "$got" EFBA68 40 || fail "the held key at ($keyX, $keyY) is $got, expected the amber of a key down"
echo "ok: the held key showed amber ($got)"

# The computer's keys, once the keyboard has been clicked: A holds middle C (MIDI note 60, the
# fifteenth white key from C2), not the C an octave above it, and sounds.
keyAt() { awk -v o="$contentX" -v k="$1" 'BEGIN { printf "%d", o + (k + 0.5) * 1060 / 36 }'; }
middleC=$(keyAt 14) octaveUp=$(keyAt 21)
"$listen" 2.0 OVRA:out_1 OVRA:out_2 >"$work/typed.txt" 2>&1 &
listener=$!
pids+=($listener)
sleep 0.3
xdotool keydown a
held=""
for i in $(seq 100); do
    import -window root "$work/typed.png"
    got=$(screenPixel "$work/typed.png" "$middleC" "$keyY")
    near "$got" EFBA68 40 && { held=$got; break; }
    sleep 0.1
done
above=$(screenPixel "$work/typed.png" "$octaveUp" "$keyY")
xdotool keyup a
wait "$listener" || fail "could not listen to the typed note: $(cat "$work/typed.txt")"
[[ -n $held ]] || fail "A did not hold middle C: its key at ($middleC, $keyY) is $got"
near "$above" F8EED2 24 || fail "A held the C above middle C too: its key at ($octaveUp, $keyY) is $above"
typed=$(cat "$work/typed.txt")
awk '{ exit !($2 > 0.01 && $3 > 0.01 && $2 < 2 && $3 < 2) }' <<<"$typed" || fail "no sound from the A key: $typed"
echo "ok: A held middle C ($held), the C above stayed up ($above), and it sounded ($typed)"

# JACK MIDI: the application's own input port, played by JACK's sequencer example client (a
# note held for a quarter of every half second).
for i in $(seq 300); do
    jack_lsp 2>/dev/null | grep -qx 'OVRA-midi:in' && break
    ((i < 300)) || fail "no JACK MIDI input port OVRA-midi:in: $(jack_lsp 2>&1 | tr '\n' ' ')"
    sleep 0.1
done
jack_lsp -t OVRA-midi:in | grep -q 'midi' || fail "OVRA-midi:in is not a MIDI port: $(jack_lsp -t OVRA-midi:in)"
# The typed note's release and echo die away first.
for i in $(seq 60); do
    quiet=$("$listen" 0.5 OVRA:out_1 OVRA:out_2) || fail "could not listen to the application"
    awk '{ exit !($2 < 0.001 && $3 < 0.001) }' <<<"$quiet" && break
    ((i < 60)) || fail "still sounding 30 s after the typed note: $quiet"
done
jack_midiseq ovra-sequencer 24000 0 64 12000 >"$work/sequencer.log" 2>&1 &
sequencer=$!
pids+=($sequencer)
for i in $(seq 300); do
    jack_lsp 2>/dev/null | grep -qx 'ovra-sequencer:out' && break
    ((i < 300)) || fail "the sequencer's port did not appear: $(cat "$work/sequencer.log")"
    sleep 0.1
done
jack_connect ovra-sequencer:out OVRA-midi:in
played=$("$listen" 1.5 OVRA:out_1 OVRA:out_2) || fail "could not listen to the JACK MIDI note"
jack_disconnect ovra-sequencer:out OVRA-midi:in
kill "$sequencer"
awk '{ exit !($2 > 0.01 && $3 > 0.01 && $2 < 2 && $3 < 2) }' <<<"$played" || fail "no sound from the JACK MIDI notes: $played"
echo "ok: JACK MIDI into OVRA-midi:in sounded ($quiet before, $played with the notes)"

# A window manager resizing the window to any shape: the panel takes the largest scale at
# which it and its keyboard fit, centred, ink around them.
xdotool windowmove --sync "$window" 0 0
for size in "1500 1160" "1300 1008" "1800 760" "900 1100" "1062 828"; do
    read -r w h <<<"$size"
    xdotool windowsize --sync "$window" "$w" "$h"
    for i in $(seq 300); do
        readGeometry
        ((winW == w && winH == h)) && break
        ((i < 300)) || fail "the window stayed $winW x $winH after a resize to $w x $h"
        sleep 0.1
    done
    contentOf
    awaitLayout "resized-${w}x$h"
    echo "ok: resized to $w x $h, the panel at $(arrange "$contentW" "$contentH" | awk '{ print $3 " x " $4 " at (" $1 ", " $2 ")" }')"
done

# The panel's corner resizer, dragged on a window with bars beside the panel: the window then
# fits the panel and its keyboard again.
xdotool windowsize --sync "$window" 1500 900
for i in $(seq 300); do readGeometry; ((winW == 1500 && winH == 900)) && break; sleep 0.1; done
contentOf
awaitLayout wide
read -r x y w ph kh <<<"$(arrange "$contentW" "$contentH")"
cornerX=$((contentX + x + w - 4)) cornerY=$((contentY + y + ph - 4))
xdotool mousemove --sync "$cornerX" "$cornerY" mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove --sync $((cornerX + 20 * step)) $((cornerY + 13 * step))
    sleep 0.05
done
xdotool mouseup 1
for i in $(seq 300); do
    readGeometry
    contentOf
    read -r x y w ph kh <<<"$(arrange "$contentW" "$contentH")"
    ((x == 0 && y == 0 && w == contentW && ph + kh == contentH && w > 1100)) && break
    ((i < 300)) || fail "after the corner drag the window is $winW x $winH, content $contentW x $contentH, not a panel with its keyboard"
    sleep 0.1
done
awaitLayout dragged
echo "ok: the corner drag made the panel $w x $ph and the window fit it ($winW x $winH)"

closeAndAwaitExit "$appPid"
grep -q 'name="filterState"' "$settings" || fail "the sound was not kept in $settings"
echo "ok: closed cleanly, the sound kept for the next start"
echo "passed"
