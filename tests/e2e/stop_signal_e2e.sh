#!/usr/bin/env bash
# The system's stop request (SIGTERM) while a form or dialog of the real
# Zumo3B shows: the options form, the paper chooser, the stamp chooser, the
# open dialog, the paper chooser's file dialog over the chooser, and a
# message box. Each time the program ends with status 0 and writes its
# close-time stroke file and picture once each, as with nothing open.
# Usage: stop_signal_e2e.sh <Zumo3B> <write probe> <work folder> [case]
set -euo pipefail
program=$1
probe=$2
work=$3
only=${4:-}
folder=$(cd "$(dirname "$program")" && pwd)
source "$(dirname "$0")/program.sh"

probe_pid=""
stop_probe() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null || true
  probe_pid=""
}
trap 'stop_probe; cleanup' EXIT

click() { xdotool mousemove "$1" "$2" click 1; }
# The play panel's panel button opens the control panel below the paper.
open_control_panel() { click 940 740; }
# Clicks at (x, y) of the window found by its title.
click_in() {
  local X Y WIDTH HEIGHT SCREEN
  wait_window "the window \"$1\"" --name "$1"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  click $((X + $2)) $((Y + $3))
}

open_options() {
  open_control_panel
  click 870 688
  wait_other_window "the options form" "$main"
}
open_paper_chooser() {
  open_control_panel
  click 793 687
  wait_window "the paper chooser" --name "Select Background Style"
}
open_stamp_chooser() {
  open_control_panel
  click 589 701
  wait_window "the stamp chooser" --name "選取印章"
}
open_file_dialog() {
  xdotool mousemove 10 10
  xdotool key ctrl+o
  wait_window "the open dialog" --name "Open a stroke file"
}
open_file_dialog_over_chooser() {
  open_paper_chooser
  click_in "Select Background Style" 50 72     # Texture
  click_in "Select Background Style" 208 20    # Load...
  wait_other_window "the texture's file dialog" "$main" "$window"
}
open_message_box() {
  echo "no stroke file" >"$work/junk.stk"
  open_file_dialog
  focus "$window"
  xdotool key ctrl+a
  xdotool type --delay 10 "$work/junk.stk"
  xdotool key Return
  wait_for 120 "the open dialog's end" gone "Open a stroke file"
  wait_other_window "the message about junk.stk" "$main"
}
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# How often the probe saw the file written.
writes() { grep -cx "$1" "$probe_log" || true; }
# The probe has told everything written before the marker.
probe_caught_up() { grep -qx "written.mark" "$probe_log"; }

# Starts the program with close-time outputs in <work>/<case>, opens the
# form or dialog, sends the stop request and checks the end and the writes.
# Usage: stop_while <case> <opening function>
stop_while() {
  [ -z "$only" ] || [ "$only" = "$1" ] || return 0
  local out="$work/$1"
  mkdir -p "$out"
  probe_log="$work/$1.writes"
  "$probe" "$out" >"$probe_log" &
  probe_pid=$!
  wait_for 120 "the write probe" grep -qx ready "$probe_log"
  if [ -e "$work/config" ]; then
    start_program "$1" "$program" -s:"$out/sheet.stk" -o:"$out/sheet.bmp"
    wait_main_window
  else
    start_main "Alice" "$program" -s:"$out/sheet.stk" -o:"$out/sheet.bmp"
  fi
  "$2"
  kill -TERM "$pid"
  expect_exit 120 "the stop request with $1 showing"
  : >"$out/written.mark"
  wait_for 120 "the write probe's report" probe_caught_up
  stop_probe
  [ "$(writes sheet.stk)" = 1 ] && [ "$(writes sheet.bmp)" = 1 ] ||
    fail "$1: sheet.stk written $(writes sheet.stk) times, sheet.bmp $(writes sheet.bmp) times"
  [ "$(head -c 4 "$out/sheet.stk")" = "zUED" ] || fail "$1: sheet.stk is no stroke file"
  [ "$(head -c 2 "$out/sheet.bmp")" = "BM" ] || fail "$1: sheet.bmp is no BMP picture"
  echo "ok: $1"
}

[ -f "$folder/Texture/RicePaper.bmp" ] || fail "no generated texture in $folder"
stop_while nothing true
stop_while options open_options
stop_while paper open_paper_chooser
stop_while stamp open_stamp_chooser
stop_while open_dialog open_file_dialog
stop_while dialog_over_form open_file_dialog_over_chooser
stop_while message open_message_box
