#!/usr/bin/env bash
# Installs the program folder into a prefix that the user of the program may
# not write (root's, or made read-only), starts the installed Zumo3B as that
# ordinary user on a private X server, through the link in the prefix's
# bin/, saves the written sheet under the proposed name and cuts a new stamp
# out of it: both land in the user's own ~/.local/share/Zumo3, made as the
# program starts, whose stamp folder starts with the shipped stamps.
# Usage: installed_user_e2e.sh <cmake> <build folder> <bin folder>
#        <program folder> <work folder>, the two folders relative to the prefix
set -euo pipefail
cmake=$1
build=$2
bindir=$3
programdir=$4
work=$5
chmod -R u+w "$work" 2>/dev/null || true  # a read-only prefix of an earlier run
source "$(dirname "$0")/program.sh"
prefix="$work/prefix"
folder="$prefix/$programdir"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "install: $(tail -5 "$work/install.log")"
program="$folder/Zumo3B"
source "$(dirname "$0")/panels.sh"

# The program's user: nobody when the test runs as root, else the test's
# own user with the prefix closed to it.
home="$work/home"
mkdir -p "$home" "$work/config"
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home" "$work/config"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod -R a-w "$prefix"
  as_user=()
fi
# The pen's script files are removed by the program once played.
chmod 777 "$work"
! "${as_user[@]}" test -w "$folder/Save" || fail "the user may write $folder/Save"

own="$home/.local/share/Zumo3"
start_main "Alice" "${as_user[@]}" env -u XDG_DATA_HOME HOME="$home" "$prefix/$bindir/Zumo3B"
[ -d "$own/Save" ] && [ -d "$own/Stamp" ] || fail "the user's folders are not made at start: $(ls -R "$home")"
stroke 200 200 500 380 60 800 | write_with_pen

# Save from the control panel, the proposed name taken as it stands.
wait_control_panel closed
xdotool mousemove 900 740 click 1
wait_control_panel open
xdotool mousemove 150 745 click 1
wait_window "the dialog \"Save as\"" --name "Save as"
focus "$window"
xdotool key Return
wait_window "the save options dialog" --name "Save Options"
xdotool mousemove --window "$window" 324 34 click 1
wait_for 120 "a sheet saved as $own/Save/Untitled01.stk" test -s "$own/Save/Untitled01.stk"
[ "$(head -c 4 "$own/Save/Untitled01.stk")" = "zUED" ] || fail "the file is not encoded"
cmp -s "$folder/Stamp/Seal01.bmp" "$own/Stamp/Seal01.bmp" || fail "the shipped stamps are not in $own/Stamp"

# "New stamp", on the control panel still open, cuts the ink out as a
# stamp, then shows the stamp chooser.
xdotool mousemove 690 745 click 1
wait_for 120 "a new stamp $own/Stamp/Stamp01.BMP" test -s "$own/Stamp/Stamp01.BMP"
wait_window "the stamp chooser" --name "選取印章"
xdotool mousemove --window "$window" 433 214 click 1   # Cancel
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
wait_for 120 "the stamp chooser's end" gone "選取印章"
[ -z "$(ls -A "$folder/Save")" ] || fail "the installed Save/ holds: $(ls -A "$folder/Save")"
stop_program

# A data folder the user may not write: the start tells once which folder
# could not be made and why; a new stamp then names the shipped folder's
# file it could not create, and why.
closed="$work/closed-data"
mkdir -p "$closed"
chmod 555 "$closed"
start_program closed "${as_user[@]}" env XDG_DATA_HOME="$closed" HOME="$home" ZUMO_MESSAGES_TO_STDERR=messages \
  "$prefix/$bindir/Zumo3B"
wait_main_window
told="The folder $closed/Zumo3 cannot be made: Permission denied."
wait_for 120 "the message \"$told\"" grep -qxF "$told" "$err"
stroke 200 200 500 380 60 800 | write_with_pen
wait_control_panel closed
xdotool mousemove 900 740 click 1
wait_control_panel open
xdotool mousemove 690 745 click 1
stamp="$folder/Stamp/Stamp01.BMP: cannot create the picture file: Permission denied"
wait_for 120 "the message \"$stamp\"" grep -qxF "$stamp" "$err"
stop_program
[ "$(grep -cxF "$told" "$err")" -eq 1 ] || fail "the folder was told more than once: $(cat "$err")"
[ ! -e "$closed/Zumo3" ] || fail "$closed/Zumo3 was made"
echo "ok: saved and stamped into $own; a closed data folder told once"
