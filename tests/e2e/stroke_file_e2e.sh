#!/usr/bin/env bash
# Saves the written sheet through the control panel, the real file dialog
# and the save options dialog, clears the paper and opens the file again
# with Ctrl+O: the paper must come back pixel for pixel. Then another author
# opens the file, which others may not open: refused, and the paper stays
# empty.
# Usage: stroke_file_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/alice" "$work/bob" "$work/docs"

source "$(dirname "$0")/xserver.sh"

# Two strokes, then a lift.
{
  echo "# wait for the window, two strokes"
  echo "500 200 200 0"
  echo "20 200 200 700"
  for i in $(seq 1 60); do echo "10 $((200 + i * 5)) $((200 + i * 3)) 800"; done
  echo "10 500 380 0"
  echo "50 600 150 600"
  for i in $(seq 1 40); do echo "10 600 $((150 + i * 8)) 900"; done
  echo "10 600 470 0"
} > "$work/strokes.txt"
: > "$work/none.txt"

paper() { import -window root -crop 1024x718+0+0 +repage "$1"; }
# Pixels that differ between two pictures.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
intensity() { convert "$1" -format "%[fx:p{$2,$3}.intensity]" info:; }
wait_window() { timeout 40 xdotool search --sync --onlyvisible --name "$1" | head -1; }
# Types a full path into the file dialog's name box and accepts it.
answer_file_dialog() {
  local title=$1 path=$2 dialog
  dialog=$(wait_window "$title") || fail "no dialog \"$title\""
  xdotool windowfocus "$dialog"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 10 "$path"
  xdotool key Return
}

# Waits for the program's main window (the one as wide as the screen) and
# gives it the focus, so that its hot keys are registered.
wait_main_window() {
  local w
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 1024x"; then
        xdotool windowfocus "$w" 2>/dev/null || true
        sleep 1
        return 0
      fi
    done
    sleep 0.2
  done
  fail "no main window"
}

start_xserver "$work"
export XDG_DOCUMENTS_DIR="$work/docs"

# --- Alice writes, saves, clears and opens again.
XDG_CONFIG_HOME="$work/alice" ZUMO_TABLET_SCRIPT="$work/strokes.txt" "$program" 2>"$work/alice.txt" &
pid=$!
answer_author_dialog "Alice"
wait_main_window
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/alice.txt")"
xdotool mousemove 1000 10
sleep 0.3
paper "$work/before.png"
awk -v i="$(intensity "$work/before.png" 350 290)" 'BEGIN { exit !(i < 0.25) }' || fail "no ink written"

# The play panel's panel button opens the control panel; its Save runs the
# save command.
xdotool mousemove 900 740 click 1
sleep 0.5
xdotool mousemove 150 745 click 1
answer_file_dialog "Save as" "$work/sheet"
options=$(wait_window "Save Options") || fail "no save options dialog"
sleep 0.5
# "Allow other user to open this file" cleared, then OK.
xdotool mousemove --window "$options" 40 152 click 1
sleep 0.2
xdotool mousemove --window "$options" 324 34 click 1
for _ in $(seq 50); do [ -s "$work/sheet.stk" ] && break; sleep 0.1; done
[ -s "$work/sheet.stk" ] || fail "nothing saved as sheet.stk"
[ "$(head -c 4 "$work/sheet.stk")" = "zUED" ] || fail "the file is not encoded"

# The control panel's first-item button leaves the paper empty; the pointer
# back on the paper closes the panels.
xdotool mousemove 700 690 click 1
sleep 0.5
xdotool mousemove 500 100
sleep 0.2
xdotool mousemove 510 110
sleep 0.5
paper "$work/cleared.png"
awk -v i="$(intensity "$work/cleared.png" 350 290)" 'BEGIN { exit !(i > 0.9) }' || fail "the paper was not cleared"

xdotool key ctrl+o
answer_file_dialog "Open a stroke file" "$work/sheet.stk"
sleep 1.5
xdotool mousemove 1000 10
sleep 0.3
paper "$work/after.png"
diff=$(differing "$work/before.png" "$work/after.png")
[ "$diff" = "0" ] || fail "the opened sheet differs from the written one in $diff pixels"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? after the stop request"
pid=""

# --- Bob may not open Alice's file: line 11, and the paper stays empty.
XDG_CONFIG_HOME="$work/bob" ZUMO_TABLET_SCRIPT="$work/none.txt" ZUMO_MESSAGES_TO_STDERR=messages \
  "$program" 2>"$work/bob.txt" &
pid=$!
answer_author_dialog "Bob"
wait_main_window
kill -0 "$pid" 2>/dev/null || fail "the second program ended: $(cat "$work/bob.txt")"
xdotool key ctrl+o
answer_file_dialog "Open a stroke file" "$work/sheet.stk"
line11=$(sed -n 12p "$(dirname "$program")/Skin/Messages.txt" | tr -d '\r')
for _ in $(seq 50); do grep -qF "$line11" "$work/bob.txt" && break; sleep 0.1; done
grep -qF "$line11" "$work/bob.txt" || fail "no refusal shown: $(cat "$work/bob.txt")"
sleep 0.5
xdotool mousemove 1000 10
sleep 0.3
paper "$work/bob.png"
diff=$(differing "$work/cleared.png" "$work/bob.png")
[ "$diff" = "0" ] || fail "the refused file left $diff pixels on the paper"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? after the stop request"
pid=""
echo "ok: saved, reopened pixel for pixel, refused to another author"
