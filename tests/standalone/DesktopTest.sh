#!/usr/bin/env bash
# The standalone OVRA on a small desktop: an Xvfb screen of the given size of its own under a
# window manager (openbox, with a strip kept free at the bottom as a panel would), no JACK
# server and no ALSA device. Its first window, and again one whose stored panel width no longer
# fits, takes the largest size of the panel's shape that the work area holds, inside it with
# the title bar on screen; the keyboard's place and the title say, in the panel's language,
# that no audio device is open; nothing reaches the terminal. Screenshots go to SHOTS_DIR.
# Usage: DesktopTest.sh OVRA_EXECUTABLE WIDTHxHEIGHT SHOTS_DIR
set -euo pipefail

app=$1
size=$2
shots=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
require_tools openbox xprop xdotool xwininfo import convert
[[ -x $app ]] || fail "no standalone executable at $app"
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || fail "not a screen size: $size"
screenW=${BASH_REMATCH[1]} screenH=${BASH_REMATCH[2]}
mkdir -p "$shots"

# No audio device: the JACK server named is nobody's, and ALSA, with a configuration that
# defines no device at all, finds neither cards nor plug-in devices (nor a sound server).
: >"$work/no-devices.conf"
export ALSA_CONFIG_PATH=$work/no-devices.conf

OVRA_XVFB_SCREEN=${size}x24 start_private_xvfb "$work"
pids+=($XVFB_PID)
panelStrip=32
cat >"$work/openbox.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>$panelStrip</bottom><left>0</left><right>0</right></margins>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
pids+=($!)
work_area=""
for i in $(seq 300); do
    work_area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = //p' | tr -d ,)
    [[ -n $work_area ]] && break
    ((i < 300)) || fail "the window manager set no work area: $(cat "$work/openbox.log")"
    sleep 0.1
done
read -r workX workY workW workH _ <<<"$work_area"
((workX == 0 && workY == 0 && workW == screenW && workH == screenH - panelStrip)) \
    || fail "the work area is $workW x $workH at ($workX, $workY), expected the screen without its bottom $panelStrip pixels"
echo "ok: screen $size, work area $workW x $workH"

log=$work/app.log
settings=$HOME/.config/Zembrak/OVRA.settings

# The window's resizable border, as around the 1060 x 690 panel of the standalone's other test.
border=4

# Starts the application and checks its window: the panel's shape, as large as the work area holds, inside it; the notice where the keyboard was;
# the title in the language $2 ("sv" or "en"). The screenshot is $shots/$1.png.
startAndCheck() {
    local name=$1 language=$2 expected x y w ph kh fitW
    "$app" >"$log" 2>&1 &
    appPid=$!
    pids+=($appPid)
    awaitWindow "$appPid" '^OVRA'
    readGeometry
    read -r x y w ph kh <<<"$(arrange $((winW - 2 * border)) $((winH - 2 * border - title)))"
    ((x == 0 && y == 0 && w == winW - 2 * border && ph + kh == winH - 2 * border - title)) || fail "$name: the window is $winW x $winH, not the panel and its keyboard under a title bar"
    ((winX >= workX && winY >= workY && winX + winW <= workX + workW && winY + winH <= workY + workH)) \
        || fail "$name: the window, $winW x $winH at ($winX, $winY), is not inside the work area"
    read -r x y fitW ph kh <<<"$(arrange $((workW - 2 * border)) $((workH - 2 * border - title)))"
    ((w == fitW)) || fail "$name: the panel is $w wide, where the work area holds $fitW"
    contentOf
    keyboardShows=notice
    awaitLayout "$name"
    cp "$work/$name.png" "$shots/$name.png"
    if [[ $language == en ]]; then expected="OVRA: no audio device"; else expected="OVRA: ingen ljudenhet"; fi
    [[ $(windowName) == "$expected" ]] || fail "$name: the window is named '$(windowName)', not '$expected'"
    echo "ok: $name: window $winW x $winH at ($winX, $winY), panel $w x $ph, named '$expected', the notice in the keyboard's place"
}

# The application said nothing on the terminal: neither JACK's library looking for a server
# nor anything else.
quietTerminal() {
    [[ ! -s $log ]] || fail "the application wrote to the terminal: $(head -5 "$log")"
}

startAndCheck "first-$size" sv

# The panel's language switch: the notice follows it.
designPoint 285 27
xdotool mousemove --sync "$px" "$py" click 1
for i in $(seq 300); do
    [[ $(windowName) == "OVRA: no audio device" ]] && break
    ((i < 300)) || fail "after the switch to English the window is named '$(windowName)'"
    sleep 0.1
done
import -window root "$work/english.png"
cp "$work/english.png" "$shots/english-$size.png"
echo "ok: switched to English, the window is named '$(windowName)'"

# Made larger than the screen, the panel's width is kept at its largest, 2120; the window is
# moved so that its close button shows.
xdotool windowsize --sync "$window" 2300 1800
for i in $(seq 300); do
    readGeometry
    ((winW == 2300 && winH == 1800)) && break
    ((i < 300)) || fail "the window stayed $winW x $winH after a resize to 2300 x 1800"
    sleep 0.1
done
xdotool windowmove "$window" $((workX + workW - winW)) "$workY"
for i in $(seq 300); do
    readGeometry
    ((winX == workX + workW - winW)) && break
    ((i < 300)) || fail "the window stayed at ($winX, $winY) after a move"
    sleep 0.1
done
closeAndAwaitExit "$appPid"
quietTerminal
grep -q 'name="filterState"' "$settings" || fail "the sound was not kept in $settings"
echo "ok: closed at 2300 x 1800, nothing on the terminal"

startAndCheck "stored-$size" en
readGeometry
closeAndAwaitExit "$appPid"
quietTerminal
echo "ok: closed, nothing on the terminal"
echo "passed"
