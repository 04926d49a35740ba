#!/usr/bin/env bash
# The standalone OVRA, headless: it starts with a private JACK server (dummy backend) as its
# audio device, shows the panel and the on-screen keyboard, plays a note clicked on that
# keyboard into JACK, lays the panel and the keyboard out at every size a window manager gives
# the window and after a drag of the panel's corner, and quits cleanly when its window's close
# button is clicked, keeping the sound in its settings file. Run under tests/editor/with-xvfb.sh, which provides DISPLAY.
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
# (26 pixels) and the window's border around the content, which is the 1060 x 690 panel with
# the keyboard under it. A window is taken once it is mapped and still the same at a second
# look: one that the application replaces while it starts must not be taken for its window.
window="" seen=""
for i in $(seq 300); do
    kill -0 "$appPid" 2>/dev/null || fail "the application exited while starting"
    window=$(xdotool search --onlyvisible --pid "$appPid" --name '^OVRA$' 2>/dev/null | head -1 || true)
    if [[ -n $window && $window == "$seen" ]] && info=$(xwininfo -id "$window" 2>/dev/null) \
        && grep -q 'Map State: IsViewable' <<<"$info"; then
        break
    fi
    seen=$window window=""
    sleep 0.1
done
[[ -n $window ]] || fail "no mapped window named OVRA stayed (last seen: ${seen:-none})"
geometry() { xwininfo -id "$window" | awk -v key="$1" '$0 ~ key { print $NF }'; }
readGeometry() {
    winX=$(geometry "Absolute upper-left X") winY=$(geometry "Absolute upper-left Y")
    winW=$(geometry "Width") winH=$(geometry "Height")
}
readGeometry
title=26
border=$(((winW - 1060) / 2))
((border >= 1 && winH == 690 + 106 + title + 2 * border)) || fail "the window is $winW x $winH, expected the panel with a keyboard"
echo "ok: window $window at ($winX, $winY), $winW x $winH, border $border"
contentOf() { contentX=$((winX + border)) contentY=$((winY + border + title)); contentW=$((winW - 2 * border)) contentH=$((winH - 2 * border - title)); }
contentOf

near() {
    local a=$1 b=$2 tolerance=$3 i d
    for i in 0 2 4; do
        d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= tolerance)) || return 1
    done
}
copper() { (($((16#${1:0:2})) - $((16#${1:4:2})) >= 40)); }

# Where the stage puts the panel in content of W x H, as Stage::arrange does: the widest panel
# whose keyboard (a tenth of its width high) fits under it, centred. Prints x y width height keys.
arrange() {
    awk -v W="$1" -v H="$2" '
        function panel(w) { return sprintf("%.0f", w * 690 / 1060) + 0 }
        function keys(w) { return sprintf("%.0f", w * 0.1) + 0 }
        function fits(w) { return w <= W && panel(w) + keys(w) <= H }
        BEGIN {
            w = int(H / (690 / 1060 + 0.1)); if (w > W) w = W; if (w < 0) w = 0
            while (w > 0 && !fits(w)) w--
            while (fits(w + 1)) w++
            printf "%d %d %d %d %d\n", int((W - w) / 2), int((H - panel(w) - keys(w)) / 2), w, panel(w), keys(w)
        }'
}

# What the screen shows of the content as it is laid out now, from the screenshot $1: ink in
# the bars, the panel's four corners (its copper rails), the X/Y pad's dot, the OUTPUT plate
# and a white key of the keyboard under the panel. Prints the first thing that is wrong.
layoutFault() {
    local shot=$1 x y w ph kh s px py got
    read -r x y w ph kh <<<"$(arrange "$contentW" "$contentH")"
    at() { px=$(awk -v o="$contentX" -v b="$x" -v d="$1" -v w="$w" 'BEGIN { printf "%d", o + b + d * w / 1060 }')
           py=$(awk -v o="$contentY" -v b="$y" -v d="$2" -v w="$w" 'BEGIN { printf "%d", o + b + d * w / 1060 }'); }
    # The bottom-right one is taken above the editor's corner resizer, which is drawn over it.
    local corner
    for corner in "4 4" "1055 4" "4 685" "1055 650"; do
        at $corner
        got=$(screenPixel "$shot" "$px" "$py")
        copper "$got" || { echo "panel corner ($corner) at ($px, $py) is $got, not a copper rail"; return; }
    done
    at 552 575.5
    got=$(screenPixel "$shot" "$px" "$py")
    near "$got" EFBA68 40 || { echo "the X/Y pad's dot at ($px, $py) is $got"; return; }
    at 1030 630
    got=$(screenPixel "$shot" "$px" "$py")
    near "$got" 383933 12 || { echo "the OUTPUT plate at ($px, $py) is $got"; return; }
    at 545 0
    py=$((contentY + y + ph + kh * 4 / 5))  # low on the keyboard only white keys show
    got=$(screenPixel "$shot" "$px" "$py")
    near "$got" F8EED2 24 || { echo "the keyboard's white key at ($px, $py) is $got"; return; }
    local bars=()
    if ((x >= 4)); then
        bars+=("$((contentX + x / 2)) $((contentY + contentH / 2))" "$((contentX + x - 2)) $((contentY + y + 2))"
               "$((contentX + x + w + 1)) $((contentY + contentH - 3))" "$((contentX + (x + w + contentW) / 2)) $((contentY + contentH / 2))")
    fi
    if ((y >= 4)); then
        bars+=("$((contentX + contentW / 2)) $((contentY + y / 2))" "$((contentX + x + 2)) $((contentY + y - 2))"
               "$((contentX + contentW / 2)) $((contentY + y + ph + kh + 1))" "$((contentX + contentW - 3)) $((contentY + contentH - 2))")
    fi
    local bar
    for bar in "${bars[@]}"; do
        got=$(screenPixel "$shot" $bar)
        [[ $got == 201F1B ]] || { echo "the bar at ($bar) is $got, not ink"; return; }
    done
}

# Waits for the screen to show the layout; the last screenshot stays in $work/$1.png.
awaitLayout() {
    local name=$1 fault i
    for i in $(seq 300); do
        import -window root "$work/$name.png"
        fault=$(layoutFault "$work/$name.png")
        [[ -z $fault ]] && return 0
        sleep 0.1
    done
    fail "$name: $fault (content $contentW x $contentH at ($contentX, $contentY): $(arrange "$contentW" "$contentH"))"
}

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

# The close button is the rightmost of the title bar, 1.2 title bars wide.
xdotool mousemove --sync $((winX + winW - border - 15)) $((winY + border + 13)) click 1
status=0
for i in $(seq 600); do kill -0 "$appPid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$appPid" 2>/dev/null && fail "the application did not quit within 60 s of its close button"
wait "$appPid" || status=$?
((status == 0)) || fail "the application exited with status $status"
if grep -qiE "segmentation|core dumped|abort|assert|terminate called" "$work/app.log"; then
    fail "the application reported a crash"
fi
grep -q 'name="filterState"' "$settings" || fail "the sound was not kept in $settings"
echo "ok: closed cleanly, the sound kept for the next start"
echo "passed"
