#!/usr/bin/env bash
# A real run of velorane under a virtual X server, in an empty home folder:
#   first start (data folder and database created, first-run notice answered with Return),
#   Down then Space on the main window (the second step starts counting), a screenshot,
#   Escape and Y to the quit question; the program must end by itself with status 0,
#   keep the counting step for the next start and remove its lock file.
#
# Usage: scripts/xvfb-smoke.sh [velorane executable] [screenshot file]
# VELORANE_TEST_EMULATOR, when set, is put before the executable (the 32-bit edition under qemu).
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing; the reason is printed).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/bin/velorane}
shot=${2:-$PWD/xvfb-smoke.png}

# shellcheck source=scripts/xvfb-enter.sh
. "$root/scripts/xvfb-enter.sh"
enter_xvfb VELORANE_SMOKE_INNER "xdotool import convert" "$0" "$exe" "$shot"

# ---- Inside the virtual X server.
title='^Timer labo photo$'
# shellcheck source=scripts/xvfb-session.sh
. "$root/scripts/xvfb-session.sh"
db="$XDG_DATA_HOME/Velorane/Velorane.db"

# Visible windows of the program: the main window (900 x 680) and at most one box.
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null; }
count_windows() { windows | wc -l; }
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
wait_for_count() {   # wanted count, what
    for _ in $(seq 1 300); do
        [ "$(count_windows)" -eq "$1" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $2"
        sleep 0.1
    done
    fail "timed out waiting for $2"
}
main_window() {
    for w in $(windows); do
        [ "$(size_of "$w")" = "900x680" ] && { echo "$w"; return; }
    done
}
box_window() {
    for w in $(windows); do
        [ "$(size_of "$w")" != "900x680" ] && { echo "$w"; return; }
    done
}
press() {   # window, key
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key --clearmodifiers "$2"
}

# VELORANE_TEST_EMULATOR: the user-mode emulator that runs another processor's edition here.
# shellcheck disable=SC2086
${VELORANE_TEST_EMULATOR:-} "$exe" >"$tmp/out.log" 2>&1 &
pid=$!

# First start: the main window, then the first-run notice over it.
wait_for_count 2 "the main window and the first-run notice"
main=$(main_window)
[ -n "$main" ] || fail "no 900 x 680 main window"
press "$(box_window)" Return
wait_for_count 1 "the notice to close"
[ -f "$db" ] || fail "no database at $db"
[ -f "$db.lock" ] || fail "no lock file beside the database"

# Select the second step and start it.
press "$main" Down
press "$main" space
sleep 1.5
import -window root "$shot" || fail "no screenshot"

# The selected row (second step) is highlighted where the layout puts it.
pos=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
read -r wx wy <<<"$pos"
pixel=$(convert "$shot" -crop "1x1+$((wx + 35))+$((wy + 375))" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1)
[ "$pixel" = "#3C414B" ] || fail "selected row colour at the second step is $pixel, not #3C414B"

# Escape while a step counts asks first; Return would answer No: Y (the English caption's letter) answers Yes.
press "$main" Escape
wait_for_count 2 "the quit question"
press "$(box_window)" y
expect_clean_exit
[ ! -e "$db.lock" ] || fail "the lock file was left behind"

if command -v sqlite3 >/dev/null 2>&1; then
    saved=$(sqlite3 "$db" "SELECT selected_index || '/' || running_index FROM run_state")
    [ "$saved" = "1/1" ] || fail "the counting step was not kept for the next start (run_state: '$saved')"
fi

echo "PASS: started, counted, quit with status 0; screenshot in $shot"
exit 0
