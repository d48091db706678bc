#!/usr/bin/env bash
# Without the tablet library the program ends only after the first-use
# author dialog, whose answer is stored by then: started on a private X
# server from a folder that holds the codec library but no tablet library.
# Usage: tablet_missing_e2e.sh <program built to find libraries beside it>
#        <codec library> <work folder>
set -euo pipefail
program=$1
codec=$2
work=$3
rm -rf "$work"
mkdir -p "$work/config" "$work/program"
cp "$program" "$work/program/Zumo3B"
cp "$codec" "$work/program/"
# The program folder's skin, so that start-up gets as far as the tablet.
cp -r "$(dirname "$codec")/Skin" "$work/program/"

source "$(dirname "$0")/xserver.sh"
start_xserver "$work"
export XDG_CONFIG_HOME="$work/config" ZUMO_MESSAGES_TO_STDERR=1
unset LD_LIBRARY_PATH
"$work/program/Zumo3B" 2>"$work/stderr.txt" &
pid=$!
answer_author_dialog "Bob"
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "Wintab32.DLL not found." "$work/stderr.txt" || fail "message: $(cat "$work/stderr.txt")"
grep -rqs "Bob" "$work/config" || fail "the author given before the failure was not stored"
echo "ok"
