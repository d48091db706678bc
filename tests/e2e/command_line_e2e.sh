#!/usr/bin/env bash
# The command line end to end: a first run of Zumo3B with -s writes the
# stroke written with the pen to sheet.stk when it closes; a second run opens
# that file from the command line and writes it as a 2048 x 718 picture at
# close, the sheet in the middle between white bands.
# Usage: command_line_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work/config"
cd "$work"

source "$here/xserver.sh"
start_xserver "$work"
export XDG_CONFIG_HOME="$work/config"

{
  echo "500 200 200 0"
  echo "20 200 200 700"
  for i in $(seq 1 80); do echo "10 $((200 + i * 5)) $((200 + i * 5 / 2)) 800"; done
  echo "10 600 400 0"
} > stroke.txt

close_program() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit code $status after the stop request"
}

ZUMO_TABLET_SCRIPT="$work/stroke.txt" "$program" -s:sheet.stk 2>first-stderr.txt &
pid=$!
answer_author_dialog "Alice"
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the first run ended: $(cat first-stderr.txt)"
close_program
[ -s sheet.stk ] || fail "no sheet.stk after the first run: $(cat first-stderr.txt)"
[ "$(head -c 4 sheet.stk)" = "zUED" ] || fail "sheet.stk is not an encoded stroke file"

"$program" -o:out.jpg -w:2048 -h:718 sheet.stk 2>second-stderr.txt &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null || fail "no window in the second run"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the second run ended: $(cat second-stderr.txt)"
close_program
[ -s out.jpg ] || fail "no out.jpg after the second run: $(cat second-stderr.txt)"
size=$(identify -format '%w %h' out.jpg)
[ "$size" = "2048 718" ] || fail "out.jpg is $size"
band=$(convert out.jpg -format '%[fx:p{100,359}.intensity]' info:)
ink=$(convert out.jpg -format '%[fx:p{912,300}.intensity]' info:)
awk -v b="$band" 'BEGIN { exit !(b > 0.95) }' || fail "the band is not white: $band"
awk -v i="$ink" 'BEGIN { exit !(i < 0.3) }' || fail "no ink in the middle: $ink"
echo "ok: out.jpg $size, band $band, ink $ink"
