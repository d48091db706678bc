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
source "$(dirname "$0")/program.sh"
mkdir -p "$work/program"
cp "$program" "$work/program/Zumo3B"
cp "$codec" "$work/program/"
# The program folder's skin, so that start-up gets as far as the tablet.
cp -r "$(dirname "$codec")/Skin" "$work/program/"

export XDG_CONFIG_HOME="$work/config" ZUMO_MESSAGES_TO_STDERR=1
unset LD_LIBRARY_PATH
start_program missing "$work/program/Zumo3B"
answer_author_dialog "Bob"
expect_exit 120 "the missing tablet library"
grep -q "Wintab32.DLL not found." "$err" || fail "message: $(cat "$err")"
grep -rqs "Bob" "$work/config" || fail "the author given before the failure was not stored"
echo "ok"
