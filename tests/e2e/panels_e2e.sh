#!/usr/bin/env bash
# Drives the real Zumo3B through its skinned panels with the pointer: opens
# the control panel from the play panel, picks the red ink's fourth shade and
# the widest brush (scrolling the brush chooser), lets a scripted stroke be
# written once the pointer is back on the paper, puts preset 8 with merged
# columns on the paper from the grid chooser, zooms to 400 % and closes the
# program from the control panel. Screenshots show the stroke and the grid.
# Usage: panels_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config"

source "$(dirname "$0")/xserver.sh"

# The window is 1024 x 768 at (0, 0): the control panel's top is 638, the
# play panel's 718. Points below are screen pixels.
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  sleep 0.4
}

# One wide stroke from (200, 200) to (600, 200) of the writing panel, late
# enough for the panels to be worked first.
{
  echo "# long wait, pen down, across, lift"
  echo "20000 200 200 0"
  echo "20 200 200 1000"
  for i in $(seq 1 80); do echo "10 $((200 + i * 5)) 200 1000"; done
  echo "10 600 200 0"
} > "$work/stroke.txt"

start_xserver "$work"
export XDG_CONFIG_HOME="$work/config" ZUMO_TABLET_SCRIPT="$work/stroke.txt"
"$program" 2>"$work/stderr.txt" &
pid=$!
answer_author_dialog "Alice"
started=$(date +%s)

main=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1) || fail "no main window"
sleep 1.5
xdotool windowfocus "$main" 2>/dev/null || true
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr.txt")"

# Pixel of the last screenshot as "r g b" (0..255).
shot() { import -window root "$work/$1.png"; }
rgb() {
  convert "$work/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]\n" info:
}

click 950 740                  # play panel: show the control panel
shot panels
read -r r g b < <(rgb panels 1000 700)
[ "$r $g $b" != "$(rgb panels 1000 100)" ] || fail "no control panel over the lower edge"
click 260 688                  # red ink
click 408 688                  # its shade 3 (ImageR3 on the red shade panel)
click 80 688                   # the brush-size chooser
xdotool mousemove 120 560
sleep 0.2
xdotool click --repeat 8 --delay 60 5   # scroll it to its last row
sleep 0.4
click 207 650                  # last row, last column: radius 22
shot chooser

# Back over the paper: the panels close and the pen writes again.
xdotool mousemove 500 300
sleep 0.2
xdotool mousemove 700 150
now=$(date +%s)
[ $((now - started)) -lt 18 ] || fail "the panels took too long; the stroke came before the pointer returned"
sleep $((started + 24 - now))
shot stroke
read -r r g b < <(rgb stroke 400 200)
[ "$r" -ge 240 ] && [ "$g" -ge 130 ] && [ "$g" -le 175 ] && [ "$b" -ge 130 ] && [ "$b" -le 175 ] ||
  fail "no light red ink at (400, 200): $r $g $b"
read -r r g b < <(rgb stroke 400 214)
[ "$r" -ge 240 ] && [ "$g" -le 200 ] || fail "the stroke is not wide: (400, 214) is $r $g $b"
read -r r g b < <(rgb stroke 400 260)
[ "$r $g $b" = "255 255 255" ] || fail "ink far from the stroke: $r $g $b"

click 950 740                  # panels up again
click 640 668                  # the grid chooser
for _ in 1 2 3 4 5 6; do click 916 624; done   # next six times: preset 8
click 662 624                  # columns off
click 972 624                  # OK
click 895 622                  # zoom 400 % (below the overview)
shot grid
xdotool mousemove 700 150      # panels away for the picture of the paper
sleep 0.5
shot paper
# The grid's rows are 100 paper pixels apart: at 400 % one or two of them
# cross the view's 638 rows (at 100 % there would be six or seven); look for
# their colour down one column of the paper.
lines=$(convert "$work/paper.png" -crop 1x638+900+0 -depth 8 txt:- | grep -ci "#FFBDBD" || true)
[ "$lines" -ge 1 ] && [ "$lines" -le 2 ] || fail "$lines grid line pixels in column 900 of the paper at 400 %"

click 950 740
click 960 688                  # the control panel's close area
status=0
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not close from the control panel"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after the close area"
echo "ok: screenshots in $work (panels, chooser, stroke, grid, paper)"
