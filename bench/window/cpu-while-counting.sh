#!/usr/bin/env bash
# CPU use of velorane while a step counts down: the program runs under a virtual X server in an
# empty home folder, the first-run notice is answered, Space starts the first step (with its
# agitation), and the processor time of the process (user + system, /proc/<pid>/stat) is read
# over a measured interval. Prints the share of one core; the target is well under 5 %.
#
# Usage: bench/window/cpu-while-counting.sh [velorane executable] [seconds, default 10]
# Measure a release build (cmake -DCMAKE_BUILD_TYPE=Release) for figures worth comparing.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/bin/velorane}
seconds=${2:-10}

if [ "${VELORANE_BENCH_INNER:-}" != 1 ]; then
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: '$tool' is not installed"; exit 77; }
    done
    [ -x "$exe" ] || { echo "no executable at $exe"; exit 1; }
    VELORANE_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$exe" "$seconds"
fi

tmp=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_RUNTIME_DIR="$tmp/run"
export SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

title='^Timer labo photo$'
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null; }
wait_for_count() {
    for _ in $(seq 1 300); do
        [ "$(windows | wc -l)" -eq "$1" ] && return 0
        sleep 0.1
    done
    echo "timed out waiting for $1 window(s)"; exit 1
}
press() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key --clearmodifiers "$2"
}
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
pick() {   # "main" or "box"
    for w in $(windows); do
        if [ "$(size_of "$w")" = "900x680" ]; then [ "$1" = main ] && echo "$w"
        else [ "$1" = box ] && echo "$w"; fi
    done
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# The main thread alone: ticks, drawing and painting, without the sound device's thread.
main_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat"; }

"$exe" >"$tmp/out.log" 2>&1 &
pid=$!
wait_for_count 2
press "$(pick box)" Return
wait_for_count 1
press "$(pick main)" space
sleep 2   # past the start-up work

hz=$(getconf CLK_TCK)
t0=$(cpu_ticks)
m0=$(main_ticks)
w0=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu_ticks)
m1=$(main_ticks)
w1=$(date +%s.%N)
LC_ALL=C awk -v t="$((t1 - t0))" -v m="$((m1 - m0))" -v hz="$hz" -v a="$w0" -v b="$w1" 'BEGIN {
    wall = b - a; cpu = t / hz;
    printf "CPU while a step counts: %.2f s of processor time in %.1f s = %.2f %% of one core\n", cpu, wall, 100 * cpu / wall
    printf "  of which the main thread (ticks, drawing): %.2f %%\n", 100 * (m / hz) / wall
}'
