#!/usr/bin/env bash
# What an open editor costs its host: the CPU share of the whole jalv process (all threads, the
# plug-in's audio included) under a private Xvfb with a private JACK server on the dummy
# backend, nothing playing, measured over a stretch of seconds once the editor has settled.
# OVRA at 1060 x 690 and at 2120 x 1380 (jalv's window made that large), OVRA
# without its editor (jalv's console host, the same audio path), the editors of Calf
# Monosynth (through jalv.qt5, which embeds its GTK 2 editor) and synthv1, and the standalone
# ovra idle with its window open at the default size, JACK as its audio device.
# Usage: bench/host-load.sh [BUILD_DIR [SECONDS [RUNS]]]
#        (default: the Release build in build/, 20 seconds, 3 runs of each, medians)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bundle=$build/OVRA_artefacts/Release/LV2/OVRA.lv2
app=$build/OVRA_artefacts/Release/Standalone/OVRA
seconds=${2:-20}
runs=${3:-3}
uri=${OVRA_LV2_URI:-https://zembrak.audio/lv2/Ovra}
calf=http://calf.sourceforge.net/plugins/Monosynth
synthv1=http://synthv1.sourceforge.net/lv2

source "$here/tests/support/realhost.sh"
source "$here/tests/support/xvfb.sh"
require_tools Xvfb jackd jack_wait jalv jalv.gtk3 jalv.qt5 xdotool xwininfo
[[ -f $bundle/manifest.ttl ]] || fail "no LV2 bundle at $bundle"
[[ -x $app ]] || fail "no standalone application at $app"
export LV2_PATH=$(dirname "$bundle"):/usr/lib/lv2

OVRA_XVFB_SCREEN=2600x1800x24 start_private_xvfb "$work" || fail "Xvfb did not start"
pids+=("$XVFB_PID")
start_jack

# Screen position of a window of the given size, once it holds still ("" if none yet).
window_at() { xwininfo -root -tree 2>/dev/null | awk -v size=" $1+" 'index($0, size) { last = $NF } END { print last }'; }

await_window() {
    local size=$1 pid=$2 i origin previous=""
    for i in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || fail "the host exited while opening"
        origin=$(window_at "$size")
        [[ -n $origin && $origin == "$previous" ]] && { echo "$origin"; return 0; }
        previous=$origin
        sleep 0.1
    done
    fail "no $size window appeared"
}

# CPU time (clock ticks) used so far by the whole process and by its main thread, the host's
# GUI thread, which also runs the editor.
ticks() {
    local stat
    for stat in "/proc/$1/stat" "/proc/$1/task/$1/stat"; do sed 's/.*) //' "$stat" | awk '{ printf "%d ", $12 + $13 }'; done
}

# Shares of one core over $seconds, after a settling time: the whole process, its GUI thread
# and the rest (the audio thread above all), as "whole/gui/rest".
measure() {
    local pid=$1 before after start end
    sleep 3
    before=($(ticks "$pid")); start=$(date +%s.%N)
    sleep "$seconds"
    after=($(ticks "$pid")); end=$(date +%s.%N)
    awk -v all=$((after[0] - before[0])) -v gui=$((after[1] - before[1])) -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
        'BEGIN { t = hz * (e - s); printf "%.3f/%.3f/%.3f", all / t, gui / t, (all - gui) / t }'
}

stop() {
    kill -INT "$1" 2>/dev/null || true
    local i
    for i in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# One run of a configuration: starts its host, waits for it to show, prints its share.
run() {
    local what=$1 pid
    case $what in
        ovra-1x | ovra-2x)
            jalv.gtk3 "$uri" >"$work/host.log" 2>&1 &
            pid=$!
            await_window 1060x690 "$pid" >/dev/null
            if [[ $what == ovra-2x ]]; then
                # jalv's window made large enough for the editor at twice its design size, its
                # menu bar above it, as a user makes it from the window's border.
                local top menu
                top=$(xwininfo -root -tree | awk '/"OVRA": \("jalv.gtk3"/ { print $1; exit }')
                menu=$(($(xwininfo -id "$top" | awk '/Height:/ { print $2 }') - 690))
                xdotool windowsize --sync "$top" 2120 $((1380 + menu))
                await_window 2120x1380 "$pid" >/dev/null
            fi
            xdotool mousemove 0 0  # the pointer away from the panel: nothing hovers
            ;;
        ovra-closed)
            # The console host reads commands until its input ends: a pipe this script holds
            # open never does.
            [[ -p $work/commands ]] || mkfifo "$work/commands"
            exec {commands}<>"$work/commands"
            jalv "$uri" <"$work/commands" >"$work/host.log" 2>&1 &
            pid=$!
            sleep 2
            ;;
        calf)
            jalv.qt5 "$calf" >"$work/host.log" 2>&1 &
            pid=$!
            sleep 5
            ;;
        synthv1)
            jalv.gtk3 "$synthv1" >"$work/host.log" 2>&1 &
            pid=$!
            sleep 5
            ;;
        standalone)
            # Its settings file names JACK as the audio device; the family's is left alone.
            mkdir -p "$HOME/.config/Zembrak"
            cat >"$HOME/.config/Zembrak/OVRA.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioDeviceRate="48000"
                 audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
SETTINGS
            "$app" >"$work/host.log" 2>&1 &
            pid=$!
            local i
            for i in $(seq 100); do
                kill -0 "$pid" 2>/dev/null || break
                [[ -n $(xdotool search --pid "$pid" --name '^OVRA$' 2>/dev/null) ]] && break
                sleep 0.1
            done
            sleep 2
            xdotool mousemove 0 0
            ;;
    esac
    kill -0 "$pid" 2>/dev/null || { log=$work/host.log; fail "$what: the host exited"; }
    measure "$pid"
    stop "$pid"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A shares
configurations=(ovra-1x ovra-2x ovra-closed calf synthv1 standalone)
for ((r = 1; r <= runs; r++)); do
    for what in "${configurations[@]}"; do
        share=$(run "$what")
        shares[$what]="${shares[$what]:-} $share"
        echo "run $r: $what $share" >&2
    done
done

echo "CPU share of one core, medians of $runs runs of $seconds s (whole process / GUI thread / other threads):"
echo "| Process, nothing playing | whole process | GUI thread | other threads (audio) |"
echo "|---|---|---|---|"
name() {
    case $1 in
        ovra-1x) echo "OVRA editor at 1060 x 690 (jalv.gtk3)" ;;
        ovra-2x) echo "OVRA editor at 2120 x 1380 (jalv.gtk3)" ;;
        ovra-closed) echo "OVRA without its editor (jalv)" ;;
        calf) echo "Calf Monosynth editor (jalv.qt5)" ;;
        synthv1) echo "synthv1 editor (jalv.gtk3)" ;;
        standalone) echo "standalone ovra, window open at 1060 x 690" ;;
    esac
}
column() { for share in ${shares[$1]}; do echo "$share" | cut -d/ -f"$2"; done | median; }
for what in "${configurations[@]}"; do
    echo "| $(name "$what") | $(column "$what" 1) | $(column "$what" 2) | $(column "$what" 3) |"
done
