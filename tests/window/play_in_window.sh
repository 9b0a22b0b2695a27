#!/usr/bin/env bash
# The real program in a real window, driven by real key events:
#   play_in_window.sh PROGRAM SCREEN_TEXT
# Run from the build folder, under tests/xvfb/with-x.sh. Checks the title,
# Enter, the STAGE 1 banner and the first view, a turn and a step, then closes
# the window with the window manager and expects exit code 0.
set -u
program=$1
screen_text=$2
shot=$(mktemp /tmp/glimtor-shot.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -f "$shot"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$shot.txt" ] && cat "$shot.txt" >&2
  exit 1
}

# The screen as text, read from a fresh screenshot.
look() {
  xwd -root -silent >"$shot" || return 1
  local geometry
  geometry=$(xwininfo -id "$window" 2>/dev/null) || return 1
  local x y
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  "$screen_text" "$shot" "$x" "$y" "$@" >"$shot.txt"
}

# Waits up to $1 seconds until the screen shows a line matching $2.
wait_screen() {
  local seconds=$1 pattern=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    look "$@" && grep -qE "$pattern" "$shot.txt" && return 0
    sleep 0.1
  done
  return 1
}

"$program" &
pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^MORVEX GLIMTOR$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window captioned MORVEX GLIMTOR"

wait_screen 10 '^row1:      GLIMTOR        $' || fail "no title"
grep -qE '^row3:   PUSH \[Enter\] KEY  $' "$shot.txt" || fail "no prompt on the title"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key Return
wait_screen 5 '^row1:      STAGE 1        $' || fail "no STAGE 1 banner after Enter"
wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' 69,30 || fail "no first view of stage 1"
grep -q '^dot 69,30 = 1$' "$shot.txt" || fail "map dot not at the start"

# Turn right (toward larger X): the view changes; then one step along X.
xdotool key Right
wait_screen 5 '^view0: 135 254 254 254 254 254 135 135$' || fail "no view after the turn"
xdotool key 8
wait_screen 5 '^dot 70,30 = 1$' 70,30 69,30 || fail "the step did not move the map dot"
grep -q '^dot 69,30 = 0$' "$shot.txt" || fail "the old map dot is still lit"

wmctrl -c 'MORVEX GLIMTOR' || fail "wmctrl could not close the window"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit code $code"
echo "PASS"
