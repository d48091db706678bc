#!/usr/bin/env bash
# Saves the written sheet through the control panel, the real file dialog
# and the save options dialog, clears the paper and opens the file again
# with Ctrl+O: the paper must come back pixel for pixel. Then another author
# opens the file, which others may not open: refused, and the paper stays
# empty.
# Usage: stroke_file_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/panels.sh"
mkdir -p "$work/alice" "$work/bob" "$work/docs"
export XDG_DOCUMENTS_DIR="$work/docs"
paper=1024x718+0+0

# --- Alice writes, saves, clears and opens again.
start_main "Alice" env XDG_CONFIG_HOME="$work/alice" "$program"
{
  stroke 200 200 500 380 60 800
  stroke 600 150 600 470 40 900
} | write_with_pen
shot before "$paper"
below "$(intensity_at before 350 290)" 0.25 || fail "no ink written"

# The play panel's panel button opens the control panel; its Save runs the
# save command.
wait_control_panel closed
xdotool mousemove 900 740 click 1
wait_control_panel open
xdotool mousemove 150 745 click 1
answer_file_dialog "Save as" "$work/sheet"
wait_window "the save options dialog" --name "Save Options"
# "Allow other user to open this file" cleared, then OK.
xdotool mousemove --window "$window" 40 152 click 1
xdotool mousemove --window "$window" 324 34 click 1
wait_for 120 "a file saved as sheet.stk" test -s "$work/sheet.stk"
[ "$(head -c 4 "$work/sheet.stk")" = "zUED" ] || fail "the file is not encoded"

# The control panel, still open after the dialogs: its first-item button
# leaves the paper empty; the pointer back on the paper closes the panels.
wait_control_panel open
xdotool mousemove 700 690 click 1
xdotool mousemove 500 100
xdotool mousemove 510 110
cleared() {
  shot cleared "$paper"
  above "$(intensity_at cleared 350 290)" 0.9 && above "$(intensity_at cleared 600 300)" 0.9
}
wait_for 120 "the paper cleared" cleared

activate
xdotool key ctrl+o
answer_file_dialog "Open a stroke file" "$work/sheet.stk"
wait_for 120 "the opened sheet equal to the written one" shows after "$work/before.png" "$paper"
stop_program

# --- Bob may not open Alice's file: line 11, and the paper stays empty.
start_main "Bob" env XDG_CONFIG_HOME="$work/bob" ZUMO_MESSAGES_TO_STDERR=messages "$program"
xdotool key ctrl+o
answer_file_dialog "Open a stroke file" "$work/sheet.stk"
line11=$(sed -n 12p "$(dirname "$program")/Skin/Messages.txt" | tr -d '\r')
wait_for 120 "the refusal" grep -qF "$line11" "$err"
wait_for 120 "the paper left empty" shows bob "$work/cleared.png" "$paper"
stop_program
echo "ok: saved, reopened pixel for pixel, refused to another author"
