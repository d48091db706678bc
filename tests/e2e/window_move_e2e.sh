#!/usr/bin/env bash
# The writing area follows the window: the real Zumo3B on a private X server
# is moved with xdotool before the scripted stroke plays, and the ink must
# lie under the pen on the screenshot, not where it would have been before
# the move.
# Usage: window_move_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"

start_main "Carol" "$program"

# Panel point (400, 300) of the stroke is screen (550, 320) once the window
# is at (150, 20), and its end near (590, 395) is screen (740, 415); ink
# still placed for the old window position would be 150 and 20 pixels
# further on, as at (700, 340).
inked_at() { below "$(intensity_at "$1" "$2" "$3")" 0.25; }
white_at() { above "$(intensity_at "$1" "$2" "$3")" 0.9; }

# Not along the stroke's direction, so ink off by the move shows.
xdotool windowmove "$main" 150 20
moved() { [[ "$(xdotool getwindowgeometry "$main")" == *"Position: 150,20 "* ]]; }
wait_for 120 "the window at (150, 20)" moved
# A move after the ink would carry it along and prove nothing: the paper is
# still blank here.
shot moved
for point in "550 320" "740 415" "700 340" "400 300"; do
  white_at moved $point || fail "ink at ($point) already when the window has moved: the stroke must come after the move"
done

stroke 200 200 600 400 80 800 | write_with_pen
shot screenshot
inked_at screenshot 550 320 || fail "no ink under the pen at (550, 320): $(intensity_at screenshot 550 320)"
inked_at screenshot 740 415 || fail "no ink under the stroke's end at (740, 415): $(intensity_at screenshot 740 415)"
white_at screenshot 700 340 || fail "ink off by the window's move at (700, 340): $(intensity_at screenshot 700 340)"

stop_program
echo "ok: ink under the pen, screenshot $work/screenshot.png"
