#!/usr/bin/env bash
# Keys pressed twice, in the real program under a virtual X server:
#   - an open drop-down list: T opens the tools, a click opens the list "Je connais :", Escape
#     closes the list and leaves the tools open; a second Escape closes the tools;
#   - a counting step: Space starts it, then Return twice 0.3 s apart (the reset question and
#     its answer): the step must still count, which the quit question (asked only while a step
#     counts) shows; the program then quits through that question.
#
# Usage: scripts/xvfb-keys.sh [velorane executable] [screenshot prefix]
# Writes <prefix>-list.png (the list open over the tools) and <prefix>-reset.png.
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing; the reason is printed).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/bin/velorane}
prefix=${2:-$PWD/xvfb-keys}

# shellcheck source=scripts/xvfb-enter.sh
. "$root/scripts/xvfb-enter.sh"
enter_xvfb VELORANE_KEYS_INNER "xdotool import" "$0" "$exe" "$prefix"

# ---- Inside the virtual X server.
# shellcheck source=scripts/xvfb-session.sh
. "$root/scripts/xvfb-session.sh"
# Button captions in English: Y answers Yes.
export LC_ALL=C.UTF-8 LANGUAGE=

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
press() {   # window, key
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key --clearmodifiers "$2"
}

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
press "$(box_window)" Return
sleep 0.5
[ -z "$(box_window)" ] || fail "the first-run notice did not close"

# ---- An open list: Escape closes the list only.
press "$main" t
tools=$(wait_for '^Outils$' "the tools window")
sleep 0.3
# "Je connais :" of the Dilution tab: the list at 150, 58 in the tab, below its tab bar.
xdotool mousemove --window "$tools" 260 112 click 1
sleep 0.5
popups_before=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
import -window root "$prefix-list.png" || fail "no screenshot of the open list"
xdotool key --clearmodifiers Escape
sleep 0.5
[ -n "$(visible '^Outils$')" ] || fail "Escape on the open list closed the tools window"
popups_after=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
[ "$popups_after" -lt "$popups_before" ] || fail "the list did not close ($popups_before windows, then $popups_after)"
press "$tools" Escape
for _ in $(seq 1 50); do
    [ -z "$(visible '^Outils$')" ] && break
    sleep 0.1
done
[ -z "$(visible '^Outils$')" ] || fail "Escape with no list open did not close the tools window"

# ---- Return twice on a counting step.
press "$main" space
sleep 1
press "$main" Return
sleep 0.3
xdotool key --clearmodifiers Return
sleep 0.5
import -window root "$prefix-reset.png" || fail "no screenshot after Return twice"
[ -z "$(box_window)" ] || fail "a box is still open after Return twice"

# Still counting: Escape asks whether to quit (it would quit at once otherwise).
press "$main" Escape
box=
for _ in $(seq 1 50); do
    box=$(box_window)
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program quit without a question: the step no longer counted"
    sleep 0.1
done
[ -n "$box" ] || fail "no quit question: the step no longer counts"
# Return answers No here too; Yes is chosen by its letter.
press "$box" Return
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "Return quit the program while a step counts"
press "$main" Escape
box=
for _ in $(seq 1 50); do
    box=$(box_window)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no second quit question"
press "$box" y
expect_clean_exit

echo "PASS: Escape closed the open list only; Return twice left the step counting; screenshots $prefix-list.png, $prefix-reset.png"
exit 0
