#!/usr/bin/env bash
# Starts the real Zumo3B on a private X server, chooses the generated paper
# texture in the background chooser, takes the first generated seal stamp in
# the stamp chooser, turns it once, makes it larger, places it with a click
# and checks the screenshot: the texture on the paper, the red of the seal,
# and the texture through the seal's white.
# Usage: stamp_paper_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
folder=$(cd "$(dirname "$program")" && pwd)
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/panels.sh"
[ -f "$folder/Texture/RicePaper.bmp" ] && [ -f "$folder/Stamp/Seal01.bmp" ] || fail "no generated pictures in $folder"

start_main "Alice" "$program"

click() { xdotool mousemove "$1" "$2" click 1; }
# Clicks at (x, y) of the window found by its title.
click_in() {
  local X Y WIDTH HEIGHT SCREEN
  wait_window "the window \"$1\"" --name "$1"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  click $((X + $2)) $((Y + $3))
}
# The play panel's panel button opens the control panel below the paper;
# on the open control panel the same point is its picture button.
open_control_panel() {
  wait_control_panel closed
  click 940 740
  wait_control_panel open
}

# Paper: the texture through the chooser and its file dialog.
open_control_panel
click 793 687
click_in "Select Background Style" 50 72     # Texture
click_in "Select Background Style" 208 20    # Load...
chooser=$window
wait_other_window "the texture's file dialog" "$main" "$chooser"
focus "$window"
xdotool type --delay 10 "$folder/Texture/RicePaper.bmp"
xdotool key Return
wait_for 120 "the end of the texture's file dialog" no_other "$main" "$chooser"
click_in "Select Background Style" 156 168   # OK
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
wait_for 120 "the background chooser's end" gone "Select Background Style"

# Stamp: turned once, eight sizes larger, placed centred at (300, 200). The
# control panel stays open through the chooser until the pointer comes back
# to the paper.
xdotool mousemove 600 300
open_control_panel
click 589 701
click_in "選取印章" 431 86                   # turn
for _ in 1 2 3 4 5 6 7 8; do click_in "選取印章" 433 338; done   # bigger, to 120
click_in "選取印章" 433 171                  # take
wait_for 120 "the stamp chooser's end" gone "選取印章"
# The stamp follows the pointer until the click places it: its red at
# (323, 229) shows that it is there.
xdotool mousemove 299 199
xdotool mousemove 300 200
seal_red_at() {
  shot "$1"
  read -r sr sg sb <<< "$(rgb_at "$1" 323 229)"
  [ "$sr" -gt 150 ] && [ "$sg" -lt 80 ] && [ "$sb" -lt 80 ]
}
wait_for 120 "the stamp under the pointer at (300, 200)" seal_red_at moving
xdotool click 1
xdotool mousemove 700 100

# Paper: the warm texture, no longer white. The turned seal, 120 x 80 from
# (240, 160): its red ground and its white stroke, through which the texture
# shows.
placed() {
  shot screenshot
  read -r pr pg pb <<< "$(rgb_at screenshot 800 100)"
  read -r sr sg sb <<< "$(rgb_at screenshot 323 229)"
  read -r wr wg wb <<< "$(rgb_at screenshot 275 199)"
  [ "$pr" -gt 190 ] && [ "$pb" -lt "$((pr - 20))" ] &&
    [ "$sr" -gt 150 ] && [ "$sg" -lt 80 ] && [ "$sb" -lt 80 ] &&
    [ "$wr" -gt 190 ] && [ "$wg" -gt 150 ] && [ "$wb" -lt "$((wr - 20))" ]
}
wait_for 120 "the texture at (800, 100), the seal's red at (323, 229) and the texture through its white at (275, 199)" placed

stop_program
echo "ok: texture $pr $pg $pb, seal $sr $sg $sb, through white $wr $wg $wb, screenshot $work/screenshot.png"
