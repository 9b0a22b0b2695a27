# Shell helpers for tests of the real program in a real window, sourced by
# the scripts beside it. They expect $screen_text (the screen_text tool) and
# run it in $screen_folder (default: the current folder), which must hold
# res/; they set $window and $pid.

shot=$(mktemp /tmp/glimtor-shot.XXXXXX)
pid=""
window=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -f "$shot" "$shot.txt"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$shot.txt" ] && cat "$shot.txt" >&2
  exit 1
}

# Starts a program in the background, in $run_folder (default: the current
# folder), and waits up to $window_wait_seconds (default 10) for its window.
start_program() {
  (cd "${run_folder:-.}" && exec "$@") &
  pid=$!
  wait_for_window
}

# Waits up to $window_wait_seconds (default 10) for the window of the
# program $pid and sets $window.
wait_for_window() {
  for _ in $(seq $((${window_wait_seconds:-10} * 10))); do
    window=$(xdotool search --name '^MORVEX GLIMTOR$' 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  fail "no window captioned MORVEX GLIMTOR"
}

# Gives the window the keyboard focus, as a click on its frame does.
activate_window() {
  local focused=""
  for _ in $(seq 50); do
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [ "$focused" = "$window" ] && break
    xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    sleep 0.1
  done
  [ "$focused" = "$window" ] || fail "the window does not get the keyboard focus"
}

# Presses a key as a player does: the window has the keyboard focus, and the
# key stays down for 100 ms. The game polls the keys; a press and release sent
# in the same instant can fall between two polls on a busy machine.
press_key() {
  activate_window
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# The screen as text, read from a fresh screenshot of the window (its client
# area, as the screen shows it); extra arguments X,Y ask for dots. With
# $shot_zoom set, the window shows the game at that zoom; with $shot_x and
# $shot_y, the game's picture starts that far into the client area
# (fullscreen centres it). Only the window is read, not the whole screen: on
# the large screen a shot of the root is 33 MB, and the waits below take one
# every tenth of a second.
look() {
  xwd -id "$window" -silent >"$shot" 2>/dev/null || return 1
  (cd "${screen_folder:-.}" && "$screen_text" "$shot" "${shot_x:-0}" "${shot_y:-0}" \
    zoom="${shot_zoom:-1}" "$@") >"$shot.txt"
}

# The client area's corner on the screen and its size: "X Y WIDTH HEIGHT".
client_geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

# Waits up to $1 seconds until the screen shows a line matching $2. The
# rows hold glyph codes above 127 as single bytes: matched byte by byte.
wait_screen() {
  local seconds=$1 pattern=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    look "$@" && LC_ALL=C grep -qE "$pattern" "$shot.txt" && return 0
    sleep 0.1
  done
  return 1
}

# Whether the last screenshot shows a turn's slide going on: a turn marker
# ("<" in column 3, ">" in column 4) in the view's bottom row. The game reads
# no keys until the slide is over.
sliding() {
  grep -qE '^view3:( -?[0-9]+){3} (60|-?[0-9]+ 62)( |$)' "$shot.txt"
}

# Waits up to $1 seconds until the screen shows a line matching $2 and no
# turn's slide: the game waits for the next key.
wait_settled() {
  local seconds=$1 pattern=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    look "$@" && LC_ALL=C grep -qE "$pattern" "$shot.txt" && ! sliding && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds until the view's top rows read the glyph codes $2,
# $3 and $4 (as screen_text prints them) and no turn's slide is going on.
wait_view() {
  local until=$((SECONDS + $1))
  while [ "$SECONDS" -le "$until" ]; do
    look && grep -qxF "view0:$2" "$shot.txt" && grep -qxF "view1:$3" "$shot.txt" &&
      grep -qxF "view2:$4" "$shot.txt" && ! sliding && return 0
    sleep 0.1
  done
  return 1
}

# Closes the window as its close button does and expects exit code 0.
close_and_expect_exit_0() {
  wmctrl -c 'MORVEX GLIMTOR' || fail "wmctrl could not close the window"
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
  local code=0
  wait "$pid" || code=$?
  pid=""
  [ "$code" -eq 0 ] || fail "exit code $code"
}
