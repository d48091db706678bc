#!/usr/bin/env bash
# Configures a fresh build folder and builds in it only the targets that
# scripts/run builds, as a fresh clone does: its program folder must then
# hold everything the whole build puts there, its Zumo3B must show the
# first-use author dialog and then the main window, and the install after it
# must go through.
# Usage: run_build_e2e.sh <cmake> <source folder> <configure options...>
#        <work folder>
set -euo pipefail
cmake=$1
source=$2
configure=("${@:3:$#-3}")
work=${!#}
source "$(dirname "$0")/program.sh"
build="$work/build"

targets=$(sed -n 's/^cmake --build .* --target //p' "$source/scripts/run")
[ -n "$targets" ] || fail "no targets found in $source/scripts/run"
logged() {
  local log=$1
  shift
  "$@" >"$work/$log.log" 2>&1 || fail "$*: $(tail -20 "$work/$log.log")"
}
logged configure "$cmake" -S "$source" -B "$build" -DBUILD_TESTING=OFF "${configure[@]}"
# shellcheck disable=SC2086 # the targets are words
logged run-targets "$cmake" --build "$build" --parallel 4 --target $targets

# Every file and folder below the program folder but what runs write into
# Save/.
listing() { (cd "$1" && find . -mindepth 1 ! -path './Save/*' | LC_ALL=C sort); }
listing "$build/bin" >"$work/run-targets.txt"

# A message box, such as a missing library's, prints its text and ends the
# start; the author dialog shows.
start_main "Alice" env ZUMO_MESSAGES_TO_STDERR=messages "$build/bin/Zumo3B"
stop_program
logged install "$cmake" --install "$build" --prefix "$work/prefix"

logged all "$cmake" --build "$build" --parallel 4
listing "$build/bin" >"$work/all.txt"
missing=$(LC_ALL=C comm -13 "$work/run-targets.txt" "$work/all.txt")
[ -z "$missing" ] || fail "the targets $targets leave out of the program folder:" $missing
echo "ok: $(wc -l <"$work/all.txt") files and folders"
