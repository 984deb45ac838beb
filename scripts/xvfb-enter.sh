# Sourced by the Xvfb checks before anything else. enter_xvfb VAR "tools" script exe out:
# unless already inside (the variable named VAR is 1), checks that Xvfb, xauth and the tools are
# installed (else exit 77, skipped) and that the executable exists (else exit 1), makes the
# folder of the output file, then runs the script again inside a virtual X server of its own with
# the executable and the output file as its arguments, and exits with the script's status.
#
# The server picks its own display number (-displayfd): it takes only a number where every one
# of its sockets could be made, so two checks started at the same moment, or a server of another
# machine sharing this one's socket names, never end up on one display. The display is then
# tried with the check's own cookie before the check runs; a server that does not answer is
# stopped and another one started.

# Starts the server; sets xvfb_pid, and DISPLAY and XAUTHORITY for what follows. 1 on failure.
start_own_xvfb() {
    local dir=$1 log=$2 number= cookie
    # The number is not known before the server starts: the cookie is written for any display
    # (family "wild", no display number), which the server and its clients both accept.
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    : >"$dir/auth"
    echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
        xauth -f "$dir/auth" nmerge - >>"$log" 2>&1 || return 1
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset -auth "$dir/auth" \
        3>"$dir/display" >>"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 200); do
        number=$(sed -n '1{/^[0-9][0-9]*$/p}' "$dir/display")
        [ -n "$number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    [ -n "$number" ] || return 1
    export DISPLAY=":$number" XAUTHORITY="$dir/auth"
    # The server has said it listens; make sure it is this one that answers, with this cookie.
    for _ in $(seq 1 100); do
        xdotool getdisplaygeometry >/dev/null 2>>"$log" && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

stop_own_xvfb() {
    [ -n "${xvfb_pid:-}" ] || return 0
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

enter_xvfb() {
    local inner=$1 tools=$2 script=$3 exe=$4 out=$5
    [ "${!inner:-}" = 1 ] && return 0
    for tool in Xvfb xauth $tools; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: '$tool' is not installed (scripts/install-deps.sh installs it)"
            exit 77
        fi
    done
    if [ ! -x "$exe" ]; then
        echo "FAIL: no executable at $exe"
        exit 1
    fi
    mkdir -p "$(dirname "$out")"
    local dir attempt status
    dir=$(mktemp -d)
    trap 'stop_own_xvfb; rm -rf "$dir"' EXIT
    for attempt in 1 2 3 4 5; do
        if start_own_xvfb "$dir" "$dir/xvfb.log"; then
            export "$inner=1"
            "$script" "$exe" "$out"
            status=$?
            exit "$status"
        fi
        stop_own_xvfb
        echo "note: virtual X server not usable (attempt $attempt), starting another" >&2
    done
    echo "FAIL: no virtual X server could be started"
    echo "---- Xvfb output"
    cat "$dir/xvfb.log"
    exit 1
}
