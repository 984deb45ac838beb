# Sourced by the Xvfb checks before anything else. enter_xvfb VAR "tools" script exe out:
# unless already inside (the variable named VAR is 1), checks that xvfb-run and the tools are
# installed (else exit 77, skipped) and that the executable exists (else exit 1), makes the
# folder of the output file, then runs the script again inside a virtual X server with the
# executable and the output file as its arguments.
enter_xvfb() {
    local inner=$1 tools=$2 script=$3 exe=$4 out=$5
    [ "${!inner:-}" = 1 ] && return 0
    for tool in xvfb-run $tools; do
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
    export "$inner=1"
    # xvfb-run -a takes the first display number whose lock file is free, and two checks started
    # at the same moment can both take it: each starts its search at a number of its own.
    exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x900x24" "$script" "$exe" "$out"
}
