#!/usr/bin/env bash
# Writes a stroke on the real Zumo3B, then saves the sheet as a JPEG and as a
# bitmap through the control panel's picture button and the real file
# dialog, and compares both files with the paper view on the screen: with
# neither grid nor sample shown the bitmap holds the paper's very pixels.
# Usage: picture_export_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config"

source "$(dirname "$0")/xserver.sh"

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
answer_author_dialog "Alice"

# The paper view as the screen shows it, before any panel covers it: taken
# once the stroke's end is inked on white paper and two looks half a second
# apart agree, however slow the machine.
settled=""
for _ in $(seq 60); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr.txt")"
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 1024x718+0+0 +repage "$work/paper.png"
  end=$(convert "$work/paper.png" -format '%[fx:p{590,395}.intensity]' info:)
  paper=$(convert "$work/paper.png" -format '%[fx:p{60,650}.intensity]' info:)
  if awk -v i="$end" -v p="$paper" 'BEGIN { exit !(i < 0.25 && p > 0.9) }' && [ -f "$work/before.png" ] &&
     [ "$(compare -metric AE "$work/before.png" "$work/paper.png" null: 2>&1 || true)" = "0" ]; then
    settled=1
    break
  fi
  cp "$work/paper.png" "$work/before.png"
done
[ -n "$settled" ] || fail "the stroke did not settle on the paper"
main=$(xdotool search --onlyvisible --pid "$pid" | head -1)

# Saves the picture under the given path: the play panel's panel button
# opens the control panel, whose picture button runs the command.
save_picture() {
  local path=$1 dialog
  xdotool mousemove 900 740 click 1
  sleep 0.5
  xdotool mousemove 950 748 click 1
  dialog=""
  for _ in $(seq 50); do
    dialog=$(xdotool search --onlyvisible --pid "$pid" | grep -v "^$main\$" | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "no file dialog for $path"
  xdotool windowfocus "$dialog"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 10 "$path"
  xdotool key Return
  for _ in $(seq 100); do [ -s "$path" ] && break; sleep 0.1; done
  [ -s "$path" ] || fail "no picture at $path: $(cat "$work/stderr.txt")"
  # Back to the paper: the pointer's return closes the panels.
  xdotool mousemove 500 100
  sleep 0.5
}

save_picture "$work/sheet.jpg"
save_picture "$work/sheet.bmp"

[ "$(head -c 2 "$work/sheet.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] || fail "sheet.jpg is no JPEG"
[ "$(head -c 2 "$work/sheet.bmp")" = "BM" ] || fail "sheet.bmp is no bitmap"
size=$(identify -format '%wx%h' "$work/sheet.bmp")
[ "$size" = "1024x718" ] || fail "bitmap of $size"
differ=$(compare -metric AE "$work/paper.png" "$work/sheet.bmp" null: 2>&1 || true)
[ "$differ" = "0" ] || fail "the bitmap differs from the paper view in $differ pixels"
ink=$(convert "$work/sheet.bmp" -format '%[fx:p{400,300}.intensity]' info:)
awk -v i="$ink" 'BEGIN { exit !(i < 0.25) }' || fail "no ink in the bitmap at (400, 300): $ink"
# The JPEG only up to its compression.
rmse=$(compare -metric RMSE "$work/paper.png" "$work/sheet.jpg" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' || true)
awk -v e="$rmse" 'BEGIN { exit !(e < 0.02) }' || fail "the JPEG is far from the paper view: RMSE $rmse"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after the stop request"
echo "ok: bitmap equals the paper view, JPEG RMSE $rmse"
