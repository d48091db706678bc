# The main window's control panel, open or closed, as the screen shows it:
# a strip of its lower edge holds the control panel's skin picture while it
# is open and the play panel's below it once closed, so a press waits for
# the state it assumes (a press at the play panel's panel button on an open
# control panel would hit its picture button). Sourced after program.sh by
# scripts that set program (Zumo3B in its program folder) and main.

# The strip, in the main window: pixels (700, 738) to (739, 749), rows 100
# to 111 of the control panel and 20 to 31 of the play panel below it.
panel_strip_w=40 panel_strip_h=12 panel_strip_x=700 panel_strip_y=738

# The strip as each picture of the program folder's skin draws it.
panel_strip_from() {
  convert "$(dirname "$program")/Skin/$1" -crop "${panel_strip_w}x${panel_strip_h}+$panel_strip_x+$2" +repage \
    "$work/strip_$3.png"
}
panel_strip_from B_Gnd.bmp $((panel_strip_y - 638)) open
panel_strip_from P_Gnd.bmp $((panel_strip_y - 718)) closed
[ "$(differing "$work/strip_open.png" "$work/strip_closed.png")" != "0" ] ||
  fail "the skin's control and play panels look alike where the runs tell them apart"

# Whether the screen shows the strip of the control panel "open" or
# "closed", wherever the main window stands.
control_panel_is() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  shows strip "$work/strip_$1.png" "${panel_strip_w}x${panel_strip_h}+$((X + panel_strip_x))+$((Y + panel_strip_y))"
}
# Usage: wait_control_panel open|closed
wait_control_panel() { wait_for 120 "the control panel $1" control_panel_is "$1"; }
