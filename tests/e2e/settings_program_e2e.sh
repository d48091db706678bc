#!/usr/bin/env bash
# Starts Zumo3Config on an empty settings store under a private X server:
# the taller layout with the program icon, the five folder boxes showing
# one default text. The fastest replay rate and a pressure maximum of 300
# are chosen; before they are accepted, Zumo3B starts and stores the author
# and password typed in its first-use author dialog. Accept ends the
# settings program, keeping that author and password. Zumo3B started
# afterwards asks for no author, writes a light stroke with the full brush
# (the pressure maximum) and replays it at the fastest rate.
# Usage: settings_program_e2e.sh <Zumo3Config> <Zumo3B> <work folder>
set -euo pipefail
config=$1
program=$2
work=$3
source "$(dirname "$0")/program.sh"
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

start_program config "$config"
wait_window "the settings window" --pid "$pid"
settings=$window
eval "$(xdotool getwindowgeometry --shell "$settings")"
[ "$WIDTH" -eq 579 ] && [ "$HEIGHT" -eq 649 ] || fail "settings window is ${WIDTH}x${HEIGHT}, not 579x649"
wx=$X
wy=$Y
has_icon() { [[ "$(xprop -id "$1" _NET_WM_ICON)" == *"Icon (64 x 64)"* ]]; }
has_icon "$settings" || fail "the settings window has no program icon"
focus "$settings"

# The five folder boxes (settings layout: 32 pixels apart) show one text.
box() { echo "300x19+$((wx + 121))+$((wy + 393 + 32 * $1))"; }
boxes_drawn() {
  shot box0 "$(box 0)"
  below "$(convert "$work/box0.png" -threshold 50% -format '%[fx:mean]' info:)" 0.995
}
wait_for 20 "text in the folder boxes" boxes_drawn
for i in 1 2 3 4; do
  shot "box$i" "$(box "$i")"
  diff=$(differing "$work/box0.png" "$work/box$i.png")
  [ "$diff" = "0" ] || fail "folder box $i differs from the first by $diff pixels"
done
[ -z "$(ls -A "$work/config")" ] || fail "showing the form stored something"

click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
# Replay rate: the list's last entry, "Fastest".
click 460 234
wait_other_window "the replay rate list" "$settings"
xdotool key End Return
wait_for 20 "the replay rate list closed" no_other "$settings"
# Pressure: the range bar to 300, then "Max".
click 140 156
xdotool key Home
for _ in $(seq 30); do xdotool key Page_Up; done
click 313 156

# With the settings still open, Zumo3B asks for its first author, and
# stores the author and password as they are typed.
config_pid=$pid
trap '[ -n "$config_pid" ] && kill -9 "$config_pid" 2>/dev/null; cleanup' EXIT
start_program main "$program"
wait_window "the author dialog" --pid "$pid"
focus "$window"
xdotool type --delay 20 "Bob"
xdotool key Tab
xdotool type --delay 20 "ink"
xdotool key Tab
xdotool type --delay 20 "ink"
xdotool key Return
wait_main_window
has_icon "$main" || fail "the main window has no program icon"
store=$(find "$work/config" -name key.reg | head -1)
[ -n "$store" ] || fail "the author dialog stored nothing"
author=$(grep '^value "Author" ' "$store") || fail "no author stored: $(cat "$store")"
password=$(grep '^value "Password" ' "$store") || fail "no password stored: $(cat "$store")"
[ "$author" = 'value "Author" sz "Bob\x00"' ] || fail "the author stored as $author"
[ "$password" != 'value "Password" sz "\x00"' ] || fail "the password stored empty"
stop_program

# Accept ends the settings program and keeps the author and password stored
# while it was open.
pid=$config_pid
config_pid=""
focus "$settings"
click 184 584
expect_exit 30 "Accept"
grep -q '"Replay_Rate" dword 10$' "$store" || fail "replay rate not stored: $(cat "$store")"
grep -q '"Tablet_PrsMax" dword 300$' "$store" || fail "pressure maximum not stored: $(cat "$store")"
grep -q '"Stamp_Path"' "$store" && fail "a default folder was stored"
[ "$(grep '^value "Author" ' "$store")" = "$author" ] || fail "Accept lost the author: $(cat "$store")"
[ "$(grep '^value "Password" ' "$store")" = "$password" ] || fail "Accept lost the password: $(cat "$store")"

# Bob is the stored author: the main window shows without the author dialog.
asked_no_author() {
  found_window --all --pid "$pid" --name "^Author information$" && fail "Zumo3B asked for the author again"
  found_main
}
start_program main "$program"
wait_for 120 "the main window" asked_no_author
activate
# A light stroke across the panel at a third of the pressure range, 1600
# points 5 ms apart.
began=$(now_ms)
stroke 100 300 900 300 1600 250 5 | write_with_pen
wrote=$(($(now_ms) - began))
shot stroke
# With the maximum at 300, pressure 250 is most of the full 10-pixel brush;
# with the default maximum it would be a quarter of it.
thick=$(convert "$work/stroke.png" -crop 1x60+500+270 +repage -threshold 50% -negate -format '%[fx:mean*60]' info:)
above "$thick" 11.5 || fail "the stroke is only $thick pixels thick"

# Ctrl+P replays from an empty sheet, 10 points a tick of 33 ms: the 1600
# points in two thirds of the time the pen took to write them; at the
# default 3 points a tick in more than twice that time. Both run on timers of
# the program, which a loaded machine slows alike.
near_end() {
  shot replay
  intensity=$(intensity_at replay 860 300)
}
emptied() { near_end && above "$intensity" 0.9; }
replayed() { near_end && below "$intensity" 0.5; }
started=$(now_ms)
xdotool key ctrl+p
wait_for 10 "the sheet emptied for the replay" emptied
wait_for 20 "the replay at the stroke's end" replayed
took=$(($(now_ms) - started))
[ $((took * 10)) -lt $((wrote * 12)) ] || fail "the replay took $took ms, the writing $wrote ms"

stop_program
echo "ok: stroke $thick pixels thick, written in $wrote ms, replayed in $took ms"
