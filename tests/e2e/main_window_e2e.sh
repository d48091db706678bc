#!/usr/bin/env bash
# Starts the real Zumo3B on a private X server, answers the first-use author
# dialog, writes one stroke through the tablet library's scripted packets,
# presses a hot key, takes a screenshot and closes the program.
# Usage: main_window_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config"

source "$(dirname "$0")/xserver.sh"

# One stroke from (200, 200) to (600, 400) of the writing panel, then a lift.
{
  echo "# wait for the window, pen down, across, lift"
  echo "500 200 200 0"
  echo "20 200 200 700"
  for i in $(seq 1 80); do echo "10 $((200 + i * 5)) $((200 + i * 5 / 2)) 800"; done
  echo "10 600 400 0"
} > "$work/stroke.txt"

start_xserver "$work"
export XDG_CONFIG_HOME="$work/config" ZUMO_TABLET_SCRIPT="$work/stroke.txt"
"$program" 2>"$work/stderr.txt" &
pid=$!

# The first-use dialog comes before the main window.
answer_author_dialog "Alice"
for _ in $(seq 50); do grep -rqs "Alice" "$work/config" && break; sleep 0.1; done
grep -rqs "Alice" "$work/config" || fail "the author was not stored"

# The stroke plays once the main window shows; give it time to finish.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr.txt")"

# Ctrl+O is grabbed system-wide: it opens the file dialog, and once that is
# cancelled it ends with the pointer at the screen centre.
xdotool mousemove 10 10
sleep 0.2
xdotool key ctrl+o
opener=$(timeout 20 xdotool search --sync --onlyvisible --name "Open a stroke file" | head -1) || fail "no open dialog after Ctrl+O"
xdotool windowfocus "$opener"
sleep 0.3
xdotool key Escape
sleep 0.5
location=$(xdotool getmouselocation)
case "$location" in "x:512 y:384 "*) ;; *) fail "pointer after Ctrl+O: $location" ;; esac

import -window root "$work/screenshot.png"
ink=$(convert "$work/screenshot.png" -format '%[fx:p{400,300}.intensity]' info:)
blank=$(convert "$work/screenshot.png" -format '%[fx:p{800,100}.intensity]' info:)
awk -v i="$ink" 'BEGIN { exit !(i < 0.25) }' || fail "no ink at (400, 300): intensity $ink"
awk -v b="$blank" 'BEGIN { exit !(b > 0.9) }' || fail "ink where none was written: intensity $blank"

# The system's stop request closes the window as a close from the desktop does.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after the stop request"
echo "ok: ink $ink, blank $blank, screenshot $work/screenshot.png"
