#!/usr/bin/env bash
# Starts the real Zumo3B on a private X server, answers the first-use author
# dialog, writes one stroke through the tablet library's scripted packets,
# presses a hot key, takes a screenshot and closes the program.
# Usage: main_window_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"

# The first-use dialog comes before the main window.
start_main "Alice" "$program"
grep -rqs "Alice" "$work/config" || fail "the author was not stored"

# One stroke from (200, 200) to (600, 400) of the writing panel.
stroke 200 200 600 400 80 800 | write_with_pen

# Ctrl+O is grabbed system-wide: it opens the file dialog, and once that is
# cancelled it ends with the pointer at the screen centre.
xdotool mousemove 10 10
xdotool key ctrl+o
wait_window "an open dialog after Ctrl+O" --name "Open a stroke file"
focus "$window"
xdotool key Escape
at_centre() { case "$(xdotool getmouselocation)" in "x:512 y:384 "*) ;; *) return 1 ;; esac; }
wait_for 120 "the pointer at the screen centre after Ctrl+O" at_centre

# The paper as the closed dialog leaves it to be repainted: the ink, and
# white where none was written.
paper_back() {
  shot screenshot
  ink=$(intensity_at screenshot 400 300)
  blank=$(intensity_at screenshot 800 100)
  below "$ink" 0.25 && above "$blank" 0.9
}
wait_for 120 "ink at (400, 300) and white paper at (800, 100)" paper_back

stop_program
echo "ok: ink $ink, blank $blank, screenshot $work/screenshot.png"
