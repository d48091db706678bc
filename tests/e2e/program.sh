# Shared by the end-to-end scripts that drive the real programs on the
# server of xserver.sh: starting one, its windows, its activation and its
# end; the scripted pen; screenshots and their pixels. Every wait is for an
# event. The caller sets work (the run's folder, made afresh here) first.
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
rm -rf "$work"
mkdir -p "$work"
start_xserver "$work"

# The pen of every Zumo3B started here: it plays each script put in this
# file and removes the file once the ink is drawn.
export ZUMO_TABLET_SCRIPT="$work/pen.txt"

# Starts a program in the background with the pen still; pid is its process
# and err its stderr, kept as <work>/<name>.err.
# Usage: start_program <name> <command...>
start_program() {
  local name=$1
  shift
  rm -f "$ZUMO_TABLET_SCRIPT"
  err="$work/$name.err"
  "$@" 2>"$err" &
  pid=$!
}

ended() { ! kill -0 "$pid" 2>/dev/null; }

# The program's end within the given seconds, with exit status 0.
# Usage: expect_exit <seconds> <after what>
expect_exit() {
  local status=0
  wait_for "$1" "the end after $2" ended
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit code $status after $2: $(cat "$err")"
}

# The system's stop request closes the program as a close from the desktop
# does.
stop_program() {
  kill -TERM "$pid"
  expect_exit 120 "the stop request"
}

# Sets window to the first visible window xdotool finds with the options.
# Usage: wait_window <what> <xdotool search options...>
wait_window() {
  local what=$1
  shift
  wait_for 120 "$what" found_window "$@"
}
found_window() {
  window=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1)
  [ -n "$window" ]
}

# Sets window to a visible window of the program other than those given.
# Usage: wait_other_window <what> <windows...>
wait_other_window() {
  local what=$1
  shift
  wait_for 120 "$what" found_other "$@"
}
found_other() {
  local w known
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    for known in "$@"; do [ "$w" = "$known" ] && continue 2; done
    window=$w
    return 0
  done
  return 1
}
no_other() { ! found_other "$@"; }

# Gives the window the focus, once the server has it there keys go to it.
focus() { wait_for 120 "the focus on window $1" take_focus "$1"; }
take_focus() {
  xdotool windowfocus "$1" 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# Sets main to Zumo3B's main window (as wide as the screen) once it shows,
# then activates it.
wait_main_window() {
  wait_for 120 "the main window" found_main
  activate
}
found_main() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    if [[ "$(xdotool getwindowgeometry "$w" 2>/dev/null)" == *"Geometry: 1024x"* ]]; then
      main=$w
      return 0
    fi
  done
  return 1
}

# Focuses the main window and waits until it is active: the window takes
# its hot keys then, after it has closed its pop-up panels, so clicks and
# keys sent from here on meet it ready.
activate() {
  focus "$main"
  wait_for 120 "the main window's hot keys" "$HOTKEY_PROBE" o
}

# Answers the first-use author dialog, the program's first window.
answer_author_dialog() {
  wait_window "the author dialog" --pid "$pid"
  focus "$window"
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# Starts Zumo3B, or the command given, on the settings store in
# <work>/config, answers the first-use author dialog with the name and waits
# for the main window.
# Usage: start_main <author> <command...>
start_main() {
  local author=$1
  shift
  mkdir -p "$work/config"
  export XDG_CONFIG_HOME="$work/config"
  start_program main "$@"
  answer_author_dialog "$author"
  wait_main_window
}

# Waits for the dialog of that title, types a full path into its name box
# and accepts it.
answer_file_dialog() {
  wait_window "the dialog \"$1\"" --name "$1"
  focus "$window"
  xdotool key ctrl+a
  xdotool type --delay 10 "$2"
  xdotool key Return
}

# Script lines of one stroke: the pen comes near (x0, y0), touches down,
# moves in <steps> steps of <ms> to (x1, y1) at the pressure and lifts.
# Usage: stroke <x0> <y0> <x1> <y1> <steps> <pressure> [ms]
stroke() {
  local x0=$1 y0=$2 x1=$3 y1=$4 steps=$5 pressure=$6 ms=${7:-10} i
  echo "200 $x0 $y0 0"
  echo "20 $x0 $y0 $pressure"
  for ((i = 1; i <= steps; i++)); do
    echo "$ms $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps)) $pressure"
  done
  echo "10 $x1 $y1 0"
}

# Plays the script lines read from stdin with the pen and waits until their
# ink is on the screen.
write_with_pen() {
  cat >"$work/pen.new"
  mv -f "$work/pen.new" "$ZUMO_TABLET_SCRIPT"
  wait_for 120 "the pen's ink" test ! -e "$ZUMO_TABLET_SCRIPT"
}

# The screen now, as <work>/<name>.png; with a geometry (WxH+X+Y) only that.
shot() {
  import -window root "$work/$1.png"
  [ -z "${2:-}" ] || mogrify -crop "$2" +repage "$work/$1.png"
}
# A pixel of a screenshot as "r g b" (0 .. 255), or its intensity (0 .. 1).
# Usage: rgb_at <name> <x> <y>; intensity_at <name> <x> <y>
rgb_at() {
  convert "$work/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]\n" info:
}
intensity_at() { convert "$work/$1.png" -format "%[fx:p{$2,$3}.intensity]" info:; }
# Whether a number lies below, or above, a limit.
below() { awk -v v="$1" -v l="$2" 'BEGIN { exit !(v < l) }'; }
above() { awk -v v="$1" -v l="$2" 'BEGIN { exit !(v > l) }'; }
# Pixels that differ between two pictures (paths).
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# Whether a fresh screenshot <name> equals the picture at path.
shows() {
  shot "$1" "${3:-}"
  [ "$(differing "$work/$1.png" "$2")" = "0" ]
}
# Whether a fresh screenshot <name> differs from the picture at path.
differs() { ! shows "$@"; }
