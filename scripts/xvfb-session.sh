# Sourced by the Xvfb checks once inside the virtual X server: an empty home folder and data
# folder in a temporary folder removed at exit (with the program, if it still runs: its pid in
# $pid), dummy audio, and fail() that prints the program's output ($tmp/out.log).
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
