#!/usr/bin/env bash
# Keys held down, in the real program under a virtual X server, with busy processes beside it:
#   - Space, M and Down, each held 2.5 s (the server repeats them), then pressed again 0.3 s after
#     the release, eight times each: every hold acts once and every second press acts. What the
#     program did is read from the database, where a trigger of the check's own notes each run
#     state and setting the program writes: a hold of Space starts the step (never pauses it
#     again), the second press pauses it; M mutes then unmutes; Down moves one step, then one more.
#   - Escape held 1.2 s, then 2 s, in the tools window (T): the window closes, and the repeats
#     that follow do not reach the main window (where Escape quits). A tap of Escape then quits.
#
# Usage: scripts/xvfb-held.sh [velorane executable] [screenshot prefix]
# Writes <prefix>-held.png (the main window after the holds) and <prefix>-escape.png.
# VELORANE_CHECK_BUSY_LOOPS: busy processes beside the program (4 unless set); VELORANE_CHECK_TRIES:
# holds of each key (8 unless set); VELORANE_CHECK_WM: a window manager's command, started first
# (none unless set).
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing; the reason is printed).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/bin/velorane}
prefix=${2:-$PWD/xvfb-held}

# shellcheck source=scripts/xvfb-enter.sh
. "$root/scripts/xvfb-enter.sh"
enter_xvfb VELORANE_HELD_INNER "xdotool import sqlite3" "$0" "$exe" "$prefix"

# ---- Inside the virtual X server.
# shellcheck source=scripts/xvfb-session.sh
. "$root/scripts/xvfb-session.sh"
export LC_ALL=C.UTF-8 LANGUAGE=

busy_loops=${VELORANE_CHECK_BUSY_LOOPS:-4}
tries=${VELORANE_CHECK_TRIES:-8}
hold=2.5
db="$XDG_DATA_HOME/Velorane/Velorane.db"
busy=()
stop_busy() {
    for b in "${busy[@]}"; do kill "$b" 2>/dev/null; done
    for b in "${busy[@]}"; do wait "$b" 2>/dev/null; done
    busy=()
}
wm_pid=
trap 'stop_busy; [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; cleanup' EXIT

main_window() {
    for w in $(xdotool search --onlyvisible --name '^Timer labo photo$' 2>/dev/null); do
        [ "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p')" = "900x680" ] && { echo "$w"; return; }
    done
}
box_window() {   # a box over the main window, if any
    for w in $(xdotool search --onlyvisible --name '^Timer labo photo$' 2>/dev/null); do
        [ "$w" != "$main" ] && { echo "$w"; return; }
    done
}
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
sql() { sqlite3 -cmd '.timeout 5000' "$db" "$1"; }
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended: $1"; }

if [ -n "${VELORANE_CHECK_WM:-}" ]; then
    # shellcheck disable=SC2086
    ${VELORANE_CHECK_WM} >"$tmp/wm.log" 2>&1 &
    wm_pid=$!
    sleep 1
fi

# VELORANE_TEST_EMULATOR: the user-mode emulator that runs another processor's edition here.
# shellcheck disable=SC2086
${VELORANE_TEST_EMULATOR:-} "$exe" >"$tmp/out.log" 2>&1 &
pid=$!

# First start: the first-run notice over the main window.
for _ in $(seq 1 300); do
    [ "$(xdotool search --onlyvisible --name '^Timer labo photo$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
main=$(main_window)
[ -n "$main" ] || fail "no 900 x 680 main window"
focus "$(box_window)"
xdotool key --clearmodifiers Return
for _ in $(seq 1 50); do
    [ -z "$(box_window)" ] && break
    sleep 0.1
done
[ -z "$(box_window)" ] || fail "the first-run notice did not close"
[ -f "$db" ] || fail "no database at $db"

# What the program writes, in order: each run state saved (which step counts, which is selected)
# and each setting of the melody's mute.
sql "CREATE TABLE check_acts (n INTEGER PRIMARY KEY, what TEXT NOT NULL);
     CREATE TRIGGER check_run AFTER INSERT ON run_state BEGIN
       INSERT INTO check_acts (what) VALUES ('run ' || NEW.running_index || ' ' || NEW.selected_index); END;
     CREATE TRIGGER check_mute AFTER INSERT ON settings WHEN NEW.setting_key = 'mute_melody' BEGIN
       INSERT INTO check_acts (what) VALUES ('mute ' || NEW.setting_value); END;" ||
    fail "the check's trigger could not be added"
# What the program wrote after the row numbered $1: the last row's number, "|", the rows in one
# line.
acts_after() {
    sql "SELECT coalesce(max(n), $1) || '|' || coalesce(group_concat(what, '; '), '')
         FROM (SELECT n, what FROM check_acts WHERE n > $1 ORDER BY n)"
}
acts_count_after() { sql "SELECT count(*) FROM check_acts WHERE n > $1"; }

for _ in $(seq 1 "$busy_loops"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
done

# ---- Space, M and Down held, then pressed again.
focus "$main"
passed=0
failures=()
# No run is saved before the first key: the first step is selected.
selected=$(sql "SELECT coalesce((SELECT selected_index FROM run_state), 0)")
steps=
muted=$(sql "SELECT coalesce((SELECT setting_value FROM settings WHERE setting_key = 'mute_melody'), '0')")
before=$(sql "SELECT coalesce(max(n), 0) FROM check_acts")
for try in $(seq 1 "$tries"); do
    for key in space m Down; do
        case $key in
            space) expected="run $selected $selected; run -1 $selected" ;;
            m) [ "$muted" = 1 ] && expected="mute 0; mute 1" || expected="mute 1; mute 0" ;;
            Down)
                # Space saved the run with its steps.
                [ -n "$steps" ] || steps=$(sql "SELECT count(*) FROM run_steps")
                [ "${steps:-0}" -ge 2 ] || fail "the first scenario has fewer than two steps (${steps:-none})"
                first=$(((selected + 1) % steps))
                second=$(((selected + 2) % steps))
                expected="run -1 $first; run -1 $second"
                selected=$second
                ;;
        esac
        xdotool keydown "$key" sleep "$hold" keyup "$key" sleep 0.3 key "$key"
        # Both presses written (a slow build may take a while); an extra act of the hold came
        # before the second press.
        for _ in $(seq 1 50); do
            [ "$(acts_count_after "$before")" -ge 2 ] && break
            sleep 0.1
        done
        alive "while $key was held"
        reply=$(acts_after "$before")
        before=${reply%%|*}
        got=${reply#*|}
        if [ "$got" = "$expected" ]; then
            passed=$((passed + 1))
        else
            failures+=("$key, try $try: wrote '$got', expected '$expected'")
        fi
    done
done
import -window root "$prefix-held.png" 2>/dev/null || fail "no screenshot after the holds"
total=$((tries * 3))
echo "held keys: $passed of $total tries acted once per press ($busy_loops busy processes beside)"
for f in "${failures[@]}"; do echo "  $f"; done
[ "$passed" -eq "$total" ] || fail "a held key did not act once per press"

# ---- Escape held in the tools window: it closes, the program stays.
for seconds in 1.2 2; do
    focus "$main"
    xdotool key t
    tools=$(wait_for '^Outils$' "the tools window")
    sleep 0.3
    focus "$tools"
    xdotool keydown Escape
    sleep "$seconds"
    xdotool keyup Escape
    sleep 0.5
    alive "Escape held $seconds s in the tools window reached the main window"
    [ -z "$(visible '^Outils$')" ] || fail "Escape held $seconds s did not close the tools window"
    [ -z "$(box_window)" ] || fail "a box opened after Escape held $seconds s in the tools window"
done
import -window root "$prefix-escape.png" 2>/dev/null || fail "no screenshot after Escape held"
stop_busy

# A new press of Escape quits (no step counts).
focus "$main"
xdotool key Escape
expect_clean_exit

echo "PASS: Space, M and Down held acted once each and their second press acted; Escape held in the tools window left the program running; screenshots $prefix-held.png, $prefix-escape.png"
exit 0
