# Sourced by the tests that run OVRA in real programs (jalv, the standalone application): a work
# folder of the test's own, which is also its HOME, servers stopped by their PIDs on exit in
# the reverse order of their start, and a private JACK server on the dummy backend.
# The sourcing script sets `log` (the file whose tail explains a failure) where it has one.

work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-host.XXXXXX")
pids=()
log=""
export HOME=$work NO_AT_BRIDGE=1
export JACK_DEFAULT_SERVER=ovra-test-$$ JACK_NO_START_SERVER=1

fail() { echo "FAIL: $*" >&2; [[ -n $log && -f $log ]] && tail -20 "$log" >&2; exit 1; }

cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
    # JACK leaves its semaphores and sockets behind when its processes are stopped.
    rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_"$JACK_DEFAULT_SERVER"_*
}
trap cleanup EXIT

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (tools/ensure-packages build test installs it)"
    done
}

start_jack() {
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jack.log" 2>&1 &
    pids+=($!)
    local i
    for i in $(seq 50); do
        [[ $(jack_wait -c 2>/dev/null) == running ]] && return 0  # "not running" otherwise
        sleep 0.1
    done
    fail "the JACK server did not start"
}

# The colour of the pixel at (x, y) of a screenshot, as six hex digits.
screenPixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
