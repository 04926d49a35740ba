#!/usr/bin/env bash
# A host outlives the X server OVRA's VST3 connected to: headless Ardour (ardour7-lua) under an
# Xvfb of the test's own inserts OVRA's VST3, plays, loses the server (killed), plays on, frees
# the plug-in, saves, closes and ends with status 0. libX11's default would end it with
# "X connection to ... broken".
# Usage: XServerLossTest.sh VST3_BUNDLE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/../support/realhost.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bundle=$(cd "$1" 2>/dev/null && pwd || echo "$1")  # hosts need absolute paths
require_tools ardour7-lua Xvfb
log=$work/ardour.log
source "$here/ardour-host.sh"
index_vst3 "$bundle"

start_private_xvfb "$work" || fail "no Xvfb"
gone=$work/server-gone
ardour7-lua "$here/xserver-loss.lua" "$work/song" song "$vst3Id" "$gone" >"$work/lua.log" 2>&1 &
ardour=$!
for _ in $(seq 600); do
    grep -q '^playing' "$work/lua.log" && break
    kill -0 "$ardour" 2>/dev/null || break
    sleep 0.1
done
grep -q '^playing' "$work/lua.log" || { cat "$work/lua.log" >&2; fail "Ardour never played the session"; }
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
touch "$gone"
status=0
wait "$ardour" || status=$?
cat "$work/lua.log" >>"$log"
((status == 0)) || { tail -20 "$work/lua.log" >&2; fail "Ardour ended with status $status after the X server went away"; }
grep -q '^closed' "$work/lua.log" || { tail -20 "$work/lua.log" >&2; fail "Ardour did not close the session"; }
grep -q 'the X server went away' "$work/lua.log" || { tail -20 "$work/lua.log" >&2; fail "OVRA never saw its X server go"; }
echo "ok: Ardour played on, freed OVRA's VST3 and closed after its X server went away"
