#!/usr/bin/env bash
# Runs a command with DISPLAY on a private Xvfb, stopped by its PID afterwards.
# Usage: with-xvfb.sh COMMAND [ARGS...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/ovra-xvfb.XXXXXX")
XVFB_PID=
trap '[[ -n $XVFB_PID ]] && { kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null; }; rm -rf "$dir"' EXIT
start_private_xvfb "$dir" || exit 1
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
