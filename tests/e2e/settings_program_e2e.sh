#!/usr/bin/env bash
# Starts Zumo3Config on an empty settings store under a private X server:
# the taller layout with the program icon, the five folder boxes showing
# one default text. The fastest replay rate and a pressure maximum of 300
# are chosen and accepted, which ends the program. Zumo3B started afterwards
# writes a light stroke with the full brush (the pressure maximum) and
# replays it at the fastest rate.
# Usage: settings_program_e2e.sh <Zumo3Config> <Zumo3B> <work folder>
set -euo pipefail
config=$1
program=$2
work=$3
rm -rf "$work"
mkdir -p "$work/config"

source "$(dirname "$0")/xserver.sh"
start_xserver "$work"
export XDG_CONFIG_HOME="$work/config"

"$config" 2>"$work/config-stderr.txt" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1) || fail "no settings window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 579 ] && [ "$HEIGHT" -eq 649 ] || fail "settings window is ${WIDTH}x${HEIGHT}, not 579x649"
wx=$X
wy=$Y
has_icon() { xprop -id "$1" _NET_WM_ICON | grep -q "Icon (64 x 64)"; }
has_icon "$window" || fail "the settings window has no program icon"
xdotool windowfocus "$window"
sleep 0.3

# The five folder boxes (settings layout: 32 pixels apart) show one text.
import -window root "$work/settings.png"
for i in 0 1 2 3 4; do
  convert "$work/settings.png" -crop "300x19+$((wx + 121))+$((wy + 393 + 32 * i))" +repage "$work/box$i.png"
done
for i in 1 2 3 4; do
  diff=$(compare -metric AE "$work/box0.png" "$work/box$i.png" null: 2>&1 || true)
  [ "$diff" = "0" ] || fail "folder box $i differs from the first by $diff pixels"
done
dark=$(convert "$work/box0.png" -threshold 50% -format '%[fx:mean]' info:)
awk -v m="$dark" 'BEGIN { exit !(m < 0.995) }' || fail "the folder boxes show no text"
[ -z "$(ls -A "$work/config")" ] || fail "showing the form stored something"

click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.3; }
# Replay rate: the list's last entry, "Fastest".
click 460 234
xdotool key End Return
sleep 0.3
# Pressure: the range bar to 300, then "Max".
click 140 156
xdotool key Home
for _ in $(seq 30); do xdotool key Page_Up; done
click 313 156
# Accept ends the program.
click 184 584
status=0
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Accept did not end the settings program"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "settings program ended with $status"
store=$(find "$work/config" -type f | head -1)
[ -n "$store" ] || fail "nothing stored"
grep -q '"Replay_Rate" dword 10$' "$store" || fail "replay rate not stored: $(cat "$store")"
grep -q '"Tablet_PrsMax" dword 300$' "$store" || fail "pressure maximum not stored: $(cat "$store")"
grep -q '"Stamp_Path"' "$store" && fail "a default folder was stored"

# A light stroke across the panel at a third of the pressure range.
{
  echo "500 100 300 0"
  echo "20 100 300 250"
  for i in $(seq 1 200); do echo "5 $((100 + i * 4)) 300 250"; done
  echo "10 900 300 0"
} > "$work/stroke.txt"
export ZUMO_TABLET_SCRIPT="$work/stroke.txt"
"$program" 2>"$work/stderr.txt" &
pid=$!
answer_author_dialog "Alice"  # the settings program stored no author
sleep 3
kill -0 "$pid" 2>/dev/null || fail "Zumo3B ended: $(cat "$work/stderr.txt")"
main=$(xdotool search --onlyvisible --pid "$pid" | head -1)
has_icon "$main" || fail "the main window has no program icon"
import -window root "$work/stroke.png"
# With the maximum at 300, pressure 250 is most of the full 10-pixel brush;
# with the default maximum it would be a quarter of it.
thick=$(convert "$work/stroke.png" -crop 1x60+500+270 +repage -threshold 50% -negate -format '%[fx:mean*60]' info:)
awk -v t="$thick" 'BEGIN { exit !(t >= 12) }' || fail "the stroke is only $thick pixels thick"

# Ctrl+P replays from an empty sheet, 10 points a tick: the whole stroke
# within a second (3 points a tick would take over two).
xdotool key ctrl+p
sleep 1.2
import -window root "$work/replay.png"
tail=$(convert "$work/replay.png" -format '%[fx:p{860,300}.intensity]' info:)
awk -v i="$tail" 'BEGIN { exit !(i < 0.5) }' || fail "the replay has not reached the stroke's end: intensity $tail"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after the stop request"
echo "ok: stroke $thick pixels thick, replay end intensity $tail"
