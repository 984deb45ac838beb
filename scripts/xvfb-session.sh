# Sourced by the Xvfb checks once inside the virtual X server: an empty home folder and data
# folder in a temporary folder removed at exit (with the program, if it still runs: its pid in
# $pid), dummy audio, fail() that prints the program's output ($tmp/out.log), and wait_for, which
# waits for a visible window whose title matches and prints its id, and expect_clean_exit, which
# waits up to 20 s for the program to end by itself and fails unless its exit status is 0.
tmp=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "---- program output"
    cat "$tmp/out.log" 2>/dev/null
    exit 1
}

export HOME="$tmp/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$tmp/run"
export SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
wait_for() {   # title pattern, what
    for _ in $(seq 1 300); do
        w=$(visible "$1")
        [ -n "$w" ] && { echo "$w"; return 0; }
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $2"
        sleep 0.1
    done
    fail "timed out waiting for $2"
}
expect_clean_exit() {
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not quit"
    wait "$pid"
    local status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}
