# Sourced by the tests that run OVRA in real programs (jalv, the standalone application): a work
# folder of the test's own, which is also its HOME, servers stopped by their PIDs on exit in
# the reverse order of their start, and a private JACK server on the dummy backend.
# The sourcing script sets `log` (the file whose tail explains a failure) where it has one.

# JACK2 names a client's sockets and semaphores in /dev/shm after the client and the user, not
# after the server: tests running side by side (here or in another checkout), or anyone's JACK
# server with a client of the same name, answer each other's clients. So the test runs again,
# from its start, in a mount namespace with a /dev/shm of its own (user namespaces let a user
# who is not root do that too). Where no namespace can be had, such tests take turns through a
# lock kept in /dev/shm itself.
if [[ -z ${OVRA_PRIVATE_SHM:-} ]]; then
    privateShm='mount -t tmpfs -o mode=1777 ovra-shm /dev/shm'
    for namespace in "--mount" "--user --map-root-user --mount"; do
        # shellcheck disable=SC2086  # the options are words
        if unshare $namespace --propagation private sh -c "$privateShm" 2>/dev/null; then
            export OVRA_PRIVATE_SHM=namespace
            exec unshare $namespace --propagation private bash -c "$privateShm"' && exec bash "$0" "$@"' "$0" "$@"
        fi
    done
    export OVRA_PRIVATE_SHM=lock
    echo "note: no private /dev/shm can be had here; taking turns with this user's other JACK tests" >&2
    exec {shmLock}>>"/dev/shm/ovra-jack-tests-$(id -u).lock"
    flock "$shmLock"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-host.XXXXXX")
pids=()
log=""
export HOME=$work NO_AT_BRIDGE=1
export JACK_DEFAULT_SERVER=ovra-test-$$ JACK_NO_START_SERVER=1

fail() { echo "FAIL: $*" >&2; [[ -n $log && -f $log ]] && tail -20 "$log" >&2; exit 1; }

# In a script with set -e, a command that fails where the script does not expect it ends the
# test with a FAIL line that names it, not silently. Inside command substitutions the script
# that reads their result reports it.
set -E
trap 'status=$?; [[ $- == *e* && $BASHPID == "$$" ]] && fail "${BASH_SOURCE[0]##*/} line $LINENO: $BASH_COMMAND (status $status)"' ERR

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
    for i in $(seq 300); do
        [[ $(jack_wait -c 2>/dev/null) == running ]] && return 0  # "not running" otherwise
        sleep 0.1
    done
    fail "the JACK server did not start"
}

# The colour of the pixel at (x, y) of a screenshot, as six hex digits.
screenPixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
