#!/usr/bin/env bash
# Drives the real Zumo3B through its skinned panels with the pointer: opens
# the control panel from the play panel, picks the red ink's fourth shade and
# the widest brush (scrolling the brush chooser), writes a scripted stroke
# once the pointer is back on the paper, puts preset 8 with merged columns
# on the paper from the grid chooser, zooms to 400 % and closes the program
# from the control panel. Screenshots show the stroke and the grid.
# Usage: panels_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/panels.sh"

start_main "Alice" "$program"

# The window is 1024 x 768 at (0, 0): the control panel's top is 638, the
# play panel's 718. Points below are screen pixels. The panels are parts of
# the main window, which takes the clicks in the order they were made.
click() { xdotool mousemove "$1" "$2" click 1; }
not_white() { [ "$(rgb_at "$1" "$2" "$3")" != "255 255 255" ]; }
white() { ! not_white "$@"; }
# Waits until a fresh screenshot <name> passes the pixel check at (x, y).
# Usage: wait_pixel <what> <check> <name> <x> <y>
wait_pixel() {
  local what=$1 check=$2
  shift 2
  wait_for 120 "$what" shot_and "$check" "$@"
}
shot_and() {
  shot "$2"
  "$@"
}

click 950 740                  # play panel: show the control panel
wait_pixel "the control panel over the lower edge" not_white panels 1000 700
click 260 688                  # red ink
click 408 688                  # its shade 3 (ImageR3 on the red shade panel)
click 80 688                   # the brush-size chooser
# Beige where the chooser (at 50, 482) opens over the paper.
wait_pixel "the brush chooser" not_white chooser 55 490
xdotool mousemove 120 560
xdotool click --repeat 8 --delay 60 5   # scroll it to its last row
click 207 650                  # last row, last column: radius 22

# Back over the paper: the panels close and the pen writes again.
xdotool mousemove 500 300
xdotool mousemove 700 150
wait_pixel "the panels closed" white closed 1000 700
stroke 200 200 600 200 80 1000 | write_with_pen
shot stroke
read -r r g b < <(rgb_at stroke 400 200)
[ "$r" -ge 240 ] && [ "$g" -ge 130 ] && [ "$g" -le 175 ] && [ "$b" -ge 130 ] && [ "$b" -le 175 ] ||
  fail "no light red ink at (400, 200): $r $g $b"
read -r r g b < <(rgb_at stroke 400 214)
[ "$r" -ge 240 ] && [ "$g" -le 200 ] || fail "the stroke is not wide: (400, 214) is $r $g $b"
read -r r g b < <(rgb_at stroke 400 260)
[ "$r $g $b" = "255 255 255" ] || fail "ink far from the stroke: $r $g $b"

click 950 740                  # panels up again
wait_control_panel open
click 640 668                  # the grid chooser
for _ in 1 2 3 4 5 6; do click 916 624; done   # next six times: preset 8
click 662 624                  # columns off
click 972 624                  # OK
click 895 622                  # zoom 400 % (below the overview)
# The 400 % button (at 886, 617) lit instead of the 100 % one.
lit() { [ "$(differing "$work/panels.png[12x8+888+619]" "$work/grid.png[12x8+888+619]")" != "0" ]; }
wait_pixel "the 400 % button lit" lit grid 0 0
xdotool mousemove 700 150      # panels away for the picture of the paper
# The grid's rows are 100 paper pixels apart: at 400 % one or two of them
# cross the view's 638 rows (at 100 % there would be six or seven); look for
# their colour down one column of the paper.
grid_lines() {
  shot paper
  lines=$(convert "$work/paper.png" -crop 1x638+900+0 -depth 8 txt:- | grep -ci "#FFBDBD" || true)
  [ "$lines" -ge 1 ] && [ "$lines" -le 2 ]
}
wait_for 120 "one or two grid line pixels in column 900 of the paper at 400 %" grid_lines

# The pointer's move closed the panels: the same press on the open control
# panel would be its picture button.
wait_control_panel closed
click 950 740
wait_control_panel open
click 960 688                  # the control panel's close area
expect_exit 120 "the close area"
echo "ok: screenshots in $work (panels, chooser, stroke, grid, paper)"
