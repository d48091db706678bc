#!/usr/bin/env bash
# The options form of the real Zumo3B opens centred on the main window, the
# program's main form, not on the screen: the main window is moved off the
# screen's centre first, then the control panel's options button opens the
# form, whose Exit button closes it again.
# Usage: options_form_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/panels.sh"

start_main "Alice" "$program"

# As wide as the screen, the window at (0, 0) shares its centre; 100 pixels
# to the right it no longer does, and its panels' buttons on the right still
# show.
left=100
xdotool windowmove "$main" "$left" 0
moved() { [[ "$(xdotool getwindowgeometry "$main")" == *"Position: $left,0 "* ]]; }
wait_for 120 "the main window at ($left, 0)" moved

# Window points: the play panel's panel button, then the control panel's
# options button.
click() { xdotool mousemove $((left + $1)) "$2" click 1; }
wait_control_panel closed
click 900 740
wait_control_panel open
click 870 680
wait_other_window "the options form" "$main"
form=$window

centre() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
read -r fx fy <<< "$(centre "$form")"
read -r mx my <<< "$(centre "$main")"
off=$(((fx > mx ? fx - mx : mx - fx) + (fy > my ? fy - my : my - fy)))
[ "$off" -le 8 ] || fail "the options form is centred at ($fx, $fy), not on the main window's centre ($mx, $my)"

# Exit, at (508, 496) of the form.
eval "$(xdotool getwindowgeometry --shell "$form")"
xdotool mousemove $((X + 508)) $((Y + 496)) click 1
wait_for 120 "the options form's end" no_other "$main"
stop_program
echo "ok: the options form centred at ($fx, $fy), the main window at ($mx, $my)"
