#!/usr/bin/env bash
# The command line end to end: a first run of Zumo3B with -s writes the
# stroke written with the pen to sheet.stk when it closes; a second run opens
# that file from the command line and writes it as a 2048 x 718 picture at
# close, the sheet in the middle between white bands; a third run opens it
# under a name of Latin-1 bytes (no UTF-8) and writes the picture under
# another such name and the sheet under a UTF-8 one, each as given.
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

latin=$'\xe9t\xe9'
cp sheet.stk "$latin.stk"
ZUMO_MESSAGES_TO_STDERR=1 start_program third "$program" -o:"$latin.bmp" -s:été.stk "$latin.stk"
wait_main_window
stop_program
! grep -q "cannot be opened" third.err || fail "the Latin-1 stroke file was not opened: $(cat third.err)"
[ -s "$latin.bmp" ] || fail "no picture under the Latin-1 name after the third run, but: $(ls -b)"
[ "$(head -c 4 été.stk)" = "zUED" ] || fail "no été.stk after the third run"
latin_ink=$(convert "$latin.bmp" -format '%[fx:p{400,300}.intensity]' info:)
below "$latin_ink" 0.3 || fail "no ink in the picture of the Latin-1 stroke file: $latin_ink"
echo "ok: out.jpg $size, band $band, ink $ink; Latin-1 names: ink $latin_ink"
