# Sourced by tests that need a display. start_private_xvfb LOGDIR starts an Xvfb of the test's
# own and exports DISPLAY and XVFB_PID. It never takes a low display number: a JUCE program
# whose DISPLAY is unset connects to :0, so a private server there would be found by headless
# programs running beside it (anyone's, not only our tests), and would take them down with it
# when it stops. OVRA_XVFB_SCREEN gives another screen size than 1400x900x24, for windows
# larger than that.
#
# The number is tried, not checked: two tests may pick the same one, and so may anyone else's
# server, in this root or another (the socket names are shared). Only the server that got the
# number writes it to -displayfd, once it accepts connections; a server that lost exits, and
# the read sees the end of the pipe.
start_private_xvfb() {
    local log=$1 n attempt got displayFd
    for attempt in $(seq 40); do
        n=$((200 + RANDOM % 20000))
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        exec {displayFd}< <(exec Xvfb ":$n" -screen 0 "${OVRA_XVFB_SCREEN:-1400x900x24}" -maxclients 256 -nolisten tcp -noreset \
                                 -displayfd 3 3>&1 >/dev/null 2>"$log/xvfb.log")
        XVFB_PID=$!
        got=""
        read -r -u "$displayFd" got || true
        exec {displayFd}<&-
        if [[ $got == "$n" ]]; then
            export DISPLAY=":$n" XVFB_PID
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    done
    echo "start_private_xvfb: no Xvfb could be started" >&2
    cat "$log/xvfb.log" >&2
    return 1
}
