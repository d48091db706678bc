# Shared by the end-to-end scripts: a private X server, waiting for events
# and the cleanup. After start_xserver <work folder>, DISPLAY names the
# server; set pid to the program's process (and err to its stderr file) so
# that a wait notices its end and a failing script does not leave it
# running.
fail() { echo "FAIL: $*" >&2; exit 1; }

pid=""
err=/dev/null
xvfb=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  # Gone before the next run may take its display number.
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Polls the check until it holds. Fails after the given seconds, a limit
# only a fault reaches, or as soon as the program watched ends meanwhile.
# The program may end between a check and the look at it, having done what
# the check waits for (its own end, say): one more check decides then.
# Usage: wait_for <seconds> <what> <check...>
wait_for() {
  local seconds=$1 what=$2 limit
  limit=$(($(now_ms) + seconds * 1000))
  shift 2
  until "$@"; do
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      "$@" && return 0
      fail "the program ended before $what: $(cat "$err")"
    fi
    [ "$(now_ms)" -lt "$limit" ] || fail "no $what within ${seconds}s"
    sleep 0.05
  done
}

start_xserver() {
  local work=$1
  # The server picks a free display number and reports it.
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  wait_for 120 "display from Xvfb" test -s "$work/display"
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
  unset QT_QPA_PLATFORM
  wait_for 120 "X server answering on $DISPLAY" xdpyinfo_quiet
}
xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }
