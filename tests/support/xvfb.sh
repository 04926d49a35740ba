# Sourced by tests that need a display. start_private_xvfb LOGDIR starts an Xvfb of the test's
# own and exports DISPLAY and XVFB_PID. It never takes a low display number: a JUCE program
# whose DISPLAY is unset connects to :0, so a private server there would be found by every
# headless test running beside it, and would take them down with it when it stops.
# OVRA_XVFB_SCREEN gives another screen size than 1400x900x24, for windows larger than that.
start_private_xvfb() {
    local log=$1 n attempt
    for attempt in $(seq 40); do
        n=$((200 + RANDOM % 20000))
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 "${OVRA_XVFB_SCREEN:-1400x900x24}" -maxclients 256 -nolisten tcp -noreset >"$log/xvfb.log" 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 100); do
            if xprop -display ":$n" -root >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break  # lost the race for this number
            sleep 0.05
        done
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    done
    echo "start_private_xvfb: no Xvfb could be started" >&2
    cat "$log/xvfb.log" >&2
    return 1
}
