#!/usr/bin/env bash
# The command line end to end: a first run of Zumo3B with -s writes the
# stroke written with the pen to sheet.stk when it closes; a second run opens
# that file from the command line and writes it as a 2048 x 718 picture at
# close, the sheet in the middle between white bands.
# Usage: command_line_e2e.sh <Zumo3B> <work folder>
set -euo pipefail
program=$(realpath "$1")
work=$(realpath -m "$2")
source "$(dirname "$0")/program.sh"
cd "$work"
start_main "Alice" "$program" -s:sheet.stk
stroke 200 200 600 400 80 800 | write_with_pen
stop_program
[ -s sheet.stk ] || fail "no sheet.stk after the first run: $(cat "$err")"
[ "$(head -c 4 sheet.stk)" = "zUED" ] || fail "sheet.stk is not an encoded stroke file"

start_program second "$program" -o:out.jpg -w:2048 -h:718 sheet.stk
wait_main_window
stop_program
[ -s out.jpg ] || fail "no out.jpg after the second run: $(cat second.err)"
size=$(identify -format '%w %h' out.jpg)
[ "$size" = "2048 718" ] || fail "out.jpg is $size"
band=$(convert out.jpg -format '%[fx:p{100,359}.intensity]' info:)
ink=$(convert out.jpg -format '%[fx:p{912,300}.intensity]' info:)
above "$band" 0.95 || fail "the band is not white: $band"
below "$ink" 0.3 || fail "no ink in the middle: $ink"
echo "ok: out.jpg $size, band $band, ink $ink"
