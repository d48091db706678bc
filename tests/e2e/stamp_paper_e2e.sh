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
rm -rf "$work"
mkdir -p "$work/config"
source "$(dirname "$0")/xserver.sh"

[ -f "$folder/Texture/RicePaper.bmp" ] && [ -f "$folder/Stamp/Seal01.bmp" ] || fail "no generated pictures in $folder"

start_xserver "$work"
export XDG_CONFIG_HOME="$work/config"
"$program" 2>"$work/stderr.txt" &
pid=$!
answer_author_dialog "Alice"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr.txt")"

click() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.5; }
# Clicks at (x, y) of the window found by its title.
click_in() {
  local window X Y WIDTH HEIGHT SCREEN
  window=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1) || fail "no window \"$1\""
  eval "$(xdotool getwindowgeometry --shell "$window")"
  click $((X + $2)) $((Y + $3))
}
# The play panel's panel button opens the control panel below the paper.
open_control_panel() { click 940 740; }

# Paper: the texture through the chooser and its file dialog.
open_control_panel
click 793 687
click_in "Select Background Style" 50 72     # Texture
click_in "Select Background Style" 208 20    # Load...
sleep 1
xdotool type --delay 10 "$folder/Texture/RicePaper.bmp"
xdotool key Return
sleep 1
click_in "Select Background Style" 156 168   # OK
sleep 1

# Stamp: turned once, eight sizes larger, placed centred at (300, 200).
xdotool mousemove 600 300
sleep 0.3
open_control_panel
click 589 701
chooser=$(timeout 10 xdotool search --sync --onlyvisible --name "選取印章" | head -1) || fail "no stamp chooser"
eval "$(xdotool getwindowgeometry --shell "$chooser")"
click $((X + 431)) $((Y + 86))               # turn
for _ in 1 2 3 4 5 6 7 8; do click $((X + 433)) $((Y + 338)); done   # bigger, to 120
click $((X + 433)) $((Y + 171))              # take
xdotool mousemove 299 199
sleep 0.3
xdotool mousemove 300 200
sleep 0.3
xdotool click 1
sleep 0.5
xdotool mousemove 700 100
sleep 1

import -window root "$work/screenshot.png"
pixel() { convert "$work/screenshot.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
read -r pr pg pb <<< "$(pixel 800 100)"
# Paper: the warm texture, no longer white.
[ "$pr" -gt 190 ] && [ "$pb" -lt "$((pr - 20))" ] || fail "no texture at (800, 100): $pr $pg $pb"
# The turned seal, 120 x 80 from (240, 160): its red ground ...
read -r sr sg sb <<< "$(pixel 323 229)"
[ "$sr" -gt 150 ] && [ "$sg" -lt 80 ] && [ "$sb" -lt 80 ] || fail "no seal red at (323, 229): $sr $sg $sb"
# ... and its white stroke, through which the texture shows.
read -r wr wg wb <<< "$(pixel 275 199)"
[ "$wr" -gt 190 ] && [ "$wg" -gt 150 ] && [ "$wb" -lt "$((wr - 20))" ] || fail "no texture through the seal's white at (275, 199): $wr $wg $wb"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after the stop request"
echo "ok: texture $pr $pg $pb, seal $sr $sg $sb, through white $wr $wg $wb, screenshot $work/screenshot.png"
