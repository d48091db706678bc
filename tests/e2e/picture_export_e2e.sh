#!/usr/bin/env bash
# Writes a stroke on the real Zumo3B, then saves the sheet as a JPEG and as a
# bitmap through the control panel's picture button and the real file
# dialog, and compares both files with the paper view on the screen: with
# neither grid nor sample shown the bitmap holds the paper's very pixels.
# Usage: picture_export_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/panels.sh"

start_main "Alice" "$program"
stroke 200 200 600 400 80 800 | write_with_pen

# Saves the picture under the given path: the play panel's panel button
# opens the control panel, whose picture button, at the same place, runs the
# command.
save_picture() {
  wait_control_panel closed
  xdotool mousemove 900 740 click 1
  wait_control_panel open
  xdotool mousemove 950 748 click 1
  wait_other_window "a file dialog for $1" "$main"
  focus "$window"
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  wait_for 120 "a picture at $1" test -s "$1"
  # Back to the paper: the pointer's return closes the panels.
  xdotool mousemove 500 100
}

save_picture "$work/sheet.jpg"
save_picture "$work/sheet.bmp"

[ "$(head -c 2 "$work/sheet.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] || fail "sheet.jpg is no JPEG"
[ "$(head -c 2 "$work/sheet.bmp")" = "BM" ] || fail "sheet.bmp is no bitmap"
size=$(identify -format '%wx%h' "$work/sheet.bmp")
[ "$size" = "1024x718" ] || fail "bitmap of $size"
# The paper view once the panels have gone from it holds the bitmap's pixels.
wait_for 120 "the paper view equal to the bitmap" shows paper "$work/sheet.bmp" 1024x718+0+0
ink=$(intensity_at paper 400 300)
below "$ink" 0.25 || fail "no ink in the bitmap at (400, 300): $ink"
# The JPEG only up to its compression.
rmse=$(compare -metric RMSE "$work/paper.png" "$work/sheet.jpg" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' || true)
below "$rmse" 0.02 || fail "the JPEG is far from the paper view: RMSE $rmse"

stop_program
echo "ok: bitmap equals the paper view, JPEG RMSE $rmse"
