#!/usr/bin/env bash
# Screenshots of the skinned parts of the real Zumo3B as a new user first
# sees them on a 1024 x 768 screen, kept in the work folder: the control
# panel, the zoom panel, the grid chooser, the stamp chooser and the
# calibration target. Each is taken once it shows.
# Usage: screens_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"

start_main "Alice" "$program"
shot paper

click() { xdotool mousemove "$1" "$2" click 1; }
# Whether a fresh screenshot <name> differs from <before> inside every
# rectangle given (WxH+X+Y).
changed() {
  local before=$1 name=$2 rect
  shift 2
  shot "$name"
  for rect in "$@"; do
    [ "$(differing "$work/$before.png[$rect]" "$work/$name.png[$rect]")" != "0" ] || return 1
  done
}
# Keeps the rectangle of a screenshot as <work>/<name>.png.
keep() { convert "$work/$1.png" -crop "$3" +repage "$work/$2.png"; }

control=1024x130+0+638
zoom=277x228+745+410
grid=400x224+622+414
target=256x256+384+231

click 950 740                  # the play panel's panel button
wait_for 120 "the control and zoom panels" changed paper panels "$control" "$zoom"
keep panels control-panel "$control"
keep panels zoom-panel "$zoom"

click 640 668                  # the grid chooser, over the zoom panel
wait_for 120 "the grid chooser" changed panels chooser "$grid"
keep chooser grid-chooser "$grid"
click 640 668                  # and closed again
wait_for 120 "the grid chooser closed" shows closed "$work/panels.png"

click 589 701                  # the stamp button
wait_window "the stamp chooser" --name "選取印章"
stamps=$window
eval "$(xdotool getwindowgeometry --shell "$stamps")"
chooser="${WIDTH}x${HEIGHT}+$X+$Y"
# Drawn once its thumbnails (the generated seals, red) are in.
thumbnails="367x199+$((X + 13))+$((Y + 38))"
seals_shown() {
  shot stamps
  below "$(convert "$work/stamps.png" -crop "$thumbnails" +repage -format '%[fx:minima]' info:)" 0.5
}
wait_for 120 "the stamp chooser's thumbnails" seals_shown
keep stamps stamp-chooser "$chooser"
click $((X + 433)) $((Y + 214))  # its cancel area
gone() { ! xdotool search --onlyvisible --name "選取印章" >/dev/null 2>&1; }
wait_for 120 "the stamp chooser's end" gone

# Calibration: the target in the middle of the writing panel, in red.
click 40 748
red_cross() {
  shot calibration
  [ "$(rgb_at calibration 512 240)" = "255 0 0" ]
}
wait_for 120 "the calibration target" red_cross
keep calibration calibration-target "$target"

stop_program
echo "ok: control-panel, zoom-panel, grid-chooser, stamp-chooser and calibration-target in $work"
