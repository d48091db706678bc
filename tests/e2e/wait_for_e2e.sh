#!/usr/bin/env bash
# The runs' wait on a watched program, without an X server: a program that
# ends just after a check that failed, having done what the wait is for,
# passes the wait; one that ends without it fails the wait at once, saying
# so; a check that never holds fails after its limit.
# Usage: wait_for_e2e.sh <work folder>
set -euo pipefail
work=$1
source "$(dirname "$0")/xserver.sh"
rm -rf "$work"
mkdir -p "$work"
err="$work/program.err"
echo "what the program said" >"$err"

# A stand-in program, started anew for each wait, and a flag file it leaves
# when it has done its work.
start() {
  rm -f "$work/done"
  sleep 600 &
  pid=$!
  first=1
}
# Fails the first time and makes the program end before the wait looks at
# it, leaving the work done when the argument says so.
ends_after_first_check() {
  [ -e "$work/done" ] && return 0
  [ "$first" = 1 ] || return 1
  first=0
  [ "$1" = done ] && touch "$work/done"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  return 1
}
never() { false; }
# The wait's outcome: "passed" or its message. A subshell, as a failing wait
# ends the shell, that owns the program, so that its end is seen at once.
outcome() { (start && wait_for "$@" && echo passed) 2>&1 || true; }

result=$(outcome 120 "the work" ends_after_first_check done)
[ "$result" = passed ] || fail "the work done before the end was not seen: $result"
result=$(outcome 120 "the work" ends_after_first_check not)
[ "$result" = "FAIL: the program ended before the work: what the program said" ] ||
  fail "an end without the work: $result"
result=$( (wait_for 1 "answer" never && echo passed) 2>&1 || true)
[ "$result" = "FAIL: no answer within 1s" ] || fail "a check that never holds: $result"
echo "ok"
