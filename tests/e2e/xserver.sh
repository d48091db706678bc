# Shared by the end-to-end scripts: a private X server and the cleanup.
# After start_xserver <work folder>, DISPLAY names the server; set pid to the
# program's process so that a failing script does not leave it running.
fail() { echo "FAIL: $*" >&2; exit 1; }

pid=""
xvfb=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

start_xserver() {
  local work=$1
  # The server picks a free display number and reports it.
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
  unset QT_QPA_PLATFORM
}

# Answers the first-use author dialog of the program with the given name.
answer_author_dialog() {
  local name=$1 dialog
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1) || fail "no author dialog"
  xdotool windowfocus "$dialog"
  sleep 0.3
  xdotool type --delay 20 "$name"
  xdotool key Return
}
