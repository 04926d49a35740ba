#!/usr/bin/env bash
# Runs a command with DISPLAY on a private Xvfb, stopped by its PID afterwards.
# Usage: with-xvfb.sh COMMAND [ARGS...]
set -uo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/ovra-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 1400x900x24 -maxclients 256 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do [[ -s $dir/display ]] && break; sleep 0.05; done
[[ -s $dir/display ]] || { echo "with-xvfb: Xvfb did not start" >&2; cat "$dir/log" >&2; exit 1; }
export DISPLAY=":$(cat "$dir/display")"
# With no window manager these atoms do not exist, and the framework sets window properties
# with them unchecked (an X error that ends the process). A desktop always has them.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
    _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
    _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_ALLOWED_ACTIONS _NET_FRAME_EXTENTS \
    _NET_WORKAREA _MOTIF_WM_HINTS; do
    xprop -root -f _OVRA_ATOM 32a -set _OVRA_ATOM "$atom"
done
xprop -root -remove _OVRA_ATOM
"$@"
