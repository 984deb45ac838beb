#!/usr/bin/env bash
# The memo over a counting step, in the real program under a virtual X server:
#   first start in an empty home folder, the first step started with Space, I opens the memo
#   ("Mémo : ..." over the main window, then moved aside), two screenshots a few seconds apart: the countdown
#   of the main window behind the memo must have moved; Escape closes the memo, the step still
#   counts, and the program quits through its question.
#
# Usage: scripts/xvfb-memo.sh [velorane executable] [screenshot prefix]
# Writes <prefix>-1.png and <prefix>-2.png.
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing; the reason is printed).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/bin/velorane}
prefix=${2:-$PWD/xvfb-memo}

# shellcheck source=scripts/xvfb-enter.sh
. "$root/scripts/xvfb-enter.sh"
enter_xvfb VELORANE_MEMO_INNER "xdotool import convert compare" "$0" "$exe" "$prefix"

# ---- Inside the virtual X server.
# shellcheck source=scripts/xvfb-session.sh
. "$root/scripts/xvfb-session.sh"

wait_gone() {   # title pattern, what
    for _ in $(seq 1 300); do
        [ -z "$(visible "$1")" ] && return 0
        sleep 0.1
    done
    fail "timed out waiting for $2 to close"
}
main_window() {
    for w in $(xdotool search --onlyvisible --name '^Timer labo photo$' 2>/dev/null); do
        [ "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p')" = "900x680" ] && { echo "$w"; return; }
    done
}
press() {   # window, key
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key --clearmodifiers "$2"
}
# The part of the screen the main window covers (its countdown is left of the moved memo).
main_crop() {   # screenshot file, output file
    local pos wx wy
    pos=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    read -r wx wy <<<"$pos"
    convert "$1" -crop "900x680+$wx+$wy" +repage "$2"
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
for w in $(xdotool search --onlyvisible --name '^Timer labo photo$'); do
    [ "$w" != "$main" ] && press "$w" Return
done
sleep 0.5

# The first step counts; the memo opens over it.
press "$main" space
sleep 1
press "$main" i
memo=$(wait_for '^Mémo : ' "the memo")
# Moved to the lower right, so the countdown of the main window shows beside it.
xdotool windowmove --sync "$memo" 760 420 2>/dev/null || xdotool windowmove "$memo" 760 420
sleep 0.5
import -window root "$prefix-1.png" || fail "no first screenshot"
sleep 3
import -window root "$prefix-2.png" || fail "no second screenshot"
[ -n "$(visible '^Mémo : ')" ] || fail "the memo closed by itself"

main_crop "$prefix-1.png" "$tmp/a.png"
main_crop "$prefix-2.png" "$tmp/b.png"
changed=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1 | sed 's/ .*//')
[ "${changed%.*}" -gt 0 ] 2>/dev/null || fail "the main window did not change behind the memo ($changed pixels)"

press "$memo" Escape
wait_gone '^Mémo : ' "the memo"

# Still counting: quitting asks first; Return would answer No: Y (the English caption's letter) answers Yes.
press "$main" Escape
box=
for _ in $(seq 1 100); do
    for w in $(xdotool search --onlyvisible --name '^Timer labo photo$' 2>/dev/null); do
        [ "$w" != "$main" ] && box=$w
    done
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no quit question: the step no longer counts"
press "$box" y
expect_clean_exit

echo "PASS: the countdown went on behind the memo ($changed pixels changed); screenshots $prefix-1.png, $prefix-2.png"
exit 0
