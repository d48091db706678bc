#!/usr/bin/env bash
# The writing area follows the window: the real Zumo3B on a private X server
# is moved with xdotool before the scripted stroke plays, and the ink must
# lie under the pen on the screenshot, not where it would have been before
# the move.
# Usage: window_move_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config"

source "$(dirname "$0")/xserver.sh"

# The stroke waits long enough for the move: from (200, 200) to (600, 400)
# of the writing panel, then a lift.
{
  echo "3000 200 200 0"
  echo "20 200 200 700"
  for i in $(seq 1 80); do echo "10 $((200 + i * 5)) $((200 + i * 5 / 2)) 800"; done
  echo "10 600 400 0"
} > "$work/stroke.txt"

start_xserver "$work"
export XDG_CONFIG_HOME="$work/config" ZUMO_TABLET_SCRIPT="$work/stroke.txt"
"$program" 2>"$work/stderr.txt" &
pid=$!
answer_author_dialog "Carol"

# The main window is the program's visible window 1024 pixels wide.
window=""
for _ in $(seq 100); do
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xdotool getwindowgeometry "$w" | grep -q "Geometry: 1024x" && window=$w
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no main window"
# Not along the stroke's direction, so ink off by the move shows.
xdotool windowmove "$window" 150 20
sleep 0.3
xdotool getwindowgeometry "$window" | grep -q "Position: 150,20" || fail "not moved: $(xdotool getwindowgeometry "$window")"

at() { convert "$work/screenshot.png" -format "%[fx:p{$1,$2}.intensity]" info:; }
dark() { awk -v v="$1" 'BEGIN { exit !(v < 0.25) }'; }
# Panel point (400, 300) of the stroke is screen (550, 320), and its end near
# (590, 395) is screen (740, 415); ink still placed for the old window
# position would be 150 and 20 pixels further on. Wait until the whole
# stroke is there, however slow the machine.
ink=1
for _ in $(seq 40); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr.txt")"
  import -window root "$work/screenshot.png"
  ink=$(at 550 320)
  dark "$ink" && dark "$(at 740 415)" && break
done
stale=$(at 700 340)
awk -v i="$ink" 'BEGIN { exit !(i < 0.25) }' || fail "no ink under the pen at (550, 320): intensity $ink"
awk -v s="$stale" 'BEGIN { exit !(s > 0.9) }' || fail "ink off by the window's move at (700, 340): intensity $stale"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after the stop request"
echo "ok: ink $ink, off-place $stale, screenshot $work/screenshot.png"
