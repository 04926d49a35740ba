#!/usr/bin/env bash
# The standalone OVRA, headless: it starts with a private JACK server (dummy backend) as its
# audio device, shows the panel and the on-screen keyboard, plays a note clicked on that
# keyboard into JACK, and quits cleanly when its window's close button is clicked, keeping the
# sound in its settings file. Run under tests/editor/with-xvfb.sh, which provides DISPLAY.
# Usage: StandaloneTest.sh OVRA_EXECUTABLE JACK_PEAK_EXECUTABLE
set -euo pipefail

app=$1
listen=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
log=$work/app.log
require_tools jackd jack_wait jack_lsp xdotool xwininfo import convert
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
# (26 pixels) and a 1-pixel border above the content, which is the 1060 x 690 panel with the
# keyboard under it.
window=""
for i in $(seq 100); do
    kill -0 "$appPid" 2>/dev/null || fail "the application exited while starting"
    window=$(xdotool search --pid "$appPid" --name '^OVRA$' 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || fail "no window named OVRA appeared"
geometry() { xwininfo -id "$window" | awk -v key="$1" '$0 ~ key { print $NF }'; }
winX=$(geometry "Absolute upper-left X") winY=$(geometry "Absolute upper-left Y")
winW=$(geometry "Width") winH=$(geometry "Height")
contentX=$((winX + 1)) contentY=$((winY + 27))
keysTop=$((contentY + 690))
((winW == 1062 && winH >= 690 + 28 + 60)) || fail "the window is $winW x $winH, expected the panel with a keyboard"
echo "ok: window $window at ($winX, $winY), $winW x $winH"

near() {
    local a=$1 b=$2 tolerance=$3 i d
    for i in 0 2 4; do
        d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= tolerance)) || return 1
    done
}
for i in $(seq 50); do
    import -window root "$work/open.png"
    [[ $(screenPixel "$work/open.png" $((contentX + 305)) $((contentY + 300))) == 201F1B ]] && break
    ((i < 50)) || fail "the panel was not painted in the window"
    sleep 0.1
done
echo "ok: the panel is painted"
# Low on the keyboard only white keys show: cream, the panel's bright text colour.
keyX=$((contentX + 545)) keyY=$((keysTop + (winH - 28 - 690) * 4 / 5))
got=$(screenPixel "$work/open.png" "$keyX" "$keyY")
near "$got" F8EED2 24 || fail "the keyboard's white key at ($keyX, $keyY) is $got, expected about F8EED2"
echo "ok: the keyboard is under the panel"

for i in $(seq 50); do
    connections=$(jack_lsp -c 2>/dev/null || true)
    grep -q '^OVRA:out_2$' <<<"$connections" && break
    ((i < 50)) || fail "the application's JACK ports did not appear: $(jack_lsp 2>&1 | tr '\n' ' ')"
    sleep 0.1
done
echo "ok: JACK ports $(jack_lsp | grep '^OVRA:' | tr '\n' ' ')"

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

# The close button is the rightmost of the title bar, 1.2 title bars wide.
xdotool mousemove --sync $((winX + winW - 1 - 15)) $((winY + 1 + 13)) click 1
status=0
for i in $(seq 100); do kill -0 "$appPid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$appPid" 2>/dev/null && fail "the application did not quit within 10 s of its close button"
wait "$appPid" || status=$?
((status == 0)) || fail "the application exited with status $status"
if grep -qiE "segmentation|core dumped|abort|assert|terminate called" "$work/app.log"; then
    fail "the application reported a crash"
fi
grep -q 'name="filterState"' "$settings" || fail "the sound was not kept in $settings"
echo "ok: closed cleanly, the sound kept for the next start"
echo "passed"
