# Shell helpers for the tests of the real Windows program under Wine, in a
# real window (Xvfb and openbox, from tests/xvfb/with-x.sh). Sourced by the
# window_*.sh scripts beside it; they set before:
#   $build        the Windows build folder (its wine/prefix is the template)
#   $screen_text  the screen_text tool of the Windows build (run under Wine in
#                 $screen_folder, which must hold res/)
# Each display gets a Wine prefix of its own, copied from the template: Wine
# shares the keyboard focus between the displays of one server.
wine_run=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh")
shot=$(mktemp /tmp/glimtor-winshot.XXXXXX)
# Beside the template, so that its files can be hard links.
mkdir -p "$build/wine"
own_prefix=$(mktemp -d "$build/wine/display.XXXXXX")
pid=""
window=""

cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  WINEPREFIX=$own_prefix/prefix "$wine_run" --stop
  rm -rf "$own_prefix" "$shot" "$shot.txt"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$shot.txt" ] && cat "$shot.txt" >&2
  exit 1
}

# The template prefix is made by the first Windows program of the build;
# hard links are enough for its files, but Wine rewrites its registry files
# in place, so they are copied for real.
template=$build/wine/prefix
(cd "$build" && env -u DISPLAY -u WINEPREFIX "$wine_run") </dev/null >/dev/null 2>&1
[ -f "$template/.glimtor-ready" ] || fail "no Wine prefix in $template"
cp -al "$template" "$own_prefix/prefix" || fail "cannot copy the Wine prefix"
for reg in "$template"/*.reg; do cp --remove-destination "$reg" "$own_prefix/prefix/"; done
# The running server's own file: the copy's server makes its own.
rm -f "$own_prefix/prefix/wineserver"
export WINEPREFIX=$own_prefix/prefix
"$wine_run" || fail "no wineserver for $WINEPREFIX"

# Starts a Windows program under Wine in the background, in $run_folder, and
# waits up to $window_wait_seconds (default 30) for a window captioned $caption
# (default MORVEX GLIMTOR). $pid is Wine's, which ends with the program's code.
start_program() {
  (cd "${run_folder:-.}" && exec "$wine_run" "$@" </dev/null) &
  pid=$!
  window=""
  for _ in $(seq $((${window_wait_seconds:-30} * 10))); do
    window=$(xdotool search --name "^${caption:-MORVEX GLIMTOR}\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed"
    sleep 0.1
  done
  fail "no window captioned ${caption:-MORVEX GLIMTOR}"
}

# Gives the window the keyboard focus (and makes it the foreground window).
focus_window() {
  local focused=""
  for _ in $(seq 100); do
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [ "$focused" = "$window" ] && return 0
    xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    sleep 0.1
  done
  fail "the window does not get the keyboard focus"
}

# Presses the key $1 as a player does, down for $2 seconds (default 0.1):
# Wine's key state query can report a key as up for 50 ms after it went down.
press_key() {
  focus_window
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
}

# Presses Enter at the title until the STAGE 1 banner shows, at most three
# times: a key that comes and goes while the game is not polling is never
# seen, and Enter does nothing in a stage. Fails with the message $1 when the
# banner never shows.
pass_title() {
  for _ in 1 2 3; do
    press_key Return
    wait_screen 10 '^row1:      STAGE 1        $' && return 0
  done
  fail "$1"
}

# Makes the numeric pad's 2, 4, 6 and 8 type digits as with Num Lock on, and
# turns Num Lock on. xdotool reaches a keypad digit by pressing Num_Lock
# around the key, which toggles Windows' Num Lock twice a key (the key goes
# down as VK_NUMPAD4 and comes up as VK_LEFT, and stays down for Wine); with
# the digits on the keys' first level it sends the key alone.
numpad_digits() {
  local keymap=$own_prefix/keymap.xkb
  xkbcomp -xkb "$DISPLAY" "$keymap" 2>/dev/null || fail "cannot read the keymap"
  perl -0pi -e 's/key\s+<KP([2468])>\s*\{\s*\[\s*KP_\w+,\s*KP_\d\s*\]\s*\};/key <KP$1> { type= "ONE_LEVEL", symbols[Group1]= [ KP_$1 ] };/g' \
    "$keymap"
  grep -q 'key <KP8> { type= "ONE_LEVEL"' "$keymap" || fail "no keypad keys in the keymap"
  xkbcomp "$keymap" "$DISPLAY" 2>/dev/null || fail "cannot load the keymap"
  press_key Num_Lock
}

# The client area's top-left corner on the screen, and its size. Wine's X
# window holds the Windows window less what the window manager draws, so it
# still has the sunken client edge of WS_EX_CLIENTEDGE (2 pixels a side at
# 96 DPI), which Wine draws itself.
client_edge=2
client_geometry() {
  local info
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  client_x=$(($(awk '/Absolute upper-left X/ {print $4}' <<<"$info") + client_edge))
  client_y=$(($(awk '/Absolute upper-left Y/ {print $4}' <<<"$info") + client_edge))
  client_w=$(($(awk '/Width:/ {print $2}' <<<"$info") - 2 * client_edge))
  client_h=$(($(awk '/Height:/ {print $2}' <<<"$info") - 2 * client_edge))
}

# The screen as text, read from a fresh screenshot; extra arguments X,Y ask
# for dots (zoom=N first for a picture shown at N x). The picture starts at
# ($picture_x, $picture_y) of the client area (0, 0 unless set).
look() {
  xwd -root -silent >"$shot" || return 1
  client_geometry || return 1
  # A Windows program: its lines end in CR LF.
  (cd "${screen_folder:-.}" && "$wine_run" "$screen_text" "$shot" \
    "$((client_x + ${picture_x:-0}))" "$((client_y + ${picture_y:-0}))" "$@" \
    </dev/null) 2>/dev/null | tr -d '\r' >"$shot.txt"
}

# Waits up to $1 seconds until the screen shows a line matching $2.
wait_screen() {
  local seconds=$1 pattern=$2
  shift 2
  local until=$((SECONDS + seconds))
  while [ "$SECONDS" -le "$until" ]; do
    # The view's block graphics come out as bytes of their own codes.
    look "$@" && LC_ALL=C grep -qE "$pattern" "$shot.txt" && return 0
    sleep 0.2
  done
  return 1
}

# Waits up to $1 seconds until one screenshot shows the title: its first row
# matching $2 (default: the name GLIMTOR) and the prompt, which is drawn a
# moment after the name. Extra arguments go to look (zoom=N).
wait_title() {
  local until=$((SECONDS + $1)) name=${2:-'^row1:      GLIMTOR        $'}
  shift $(($# < 2 ? $# : 2))
  while [ "$SECONDS" -le "$until" ]; do
    if look "$@" && LC_ALL=C grep -qE "$name" "$shot.txt" &&
      grep -qE '^row3:   PUSH \[Enter\] KEY  $' "$shot.txt"; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Waits up to $1 seconds until the view's top three rows show the codes $2, $3
# and $4 and its bottom row no turn marker ("<" in column 3, ">" in column 4):
# the slide of a turn is over, and the game waits for the next key.
wait_turned() {
  local until=$((SECONDS + $1))
  while [ "$SECONDS" -le "$until" ]; do
    if look && grep -qxF "view0:$2" "$shot.txt" && grep -qxF "view1:$3" "$shot.txt" &&
      grep -qxF "view2:$4" "$shot.txt" &&
      ! grep -qE '^view3:( -?[0-9]+){3} (60|-?[0-9]+ 62)( |$)' "$shot.txt"; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# The colour of the client area's pixel (X, Y) in the last screenshot, as
# "R G B" (0-255).
pixel_at() {
  convert "xwd:$shot" -crop "1x1+$((client_x + $1))+$((client_y + $2))" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -n1
}

# Closes the window as its close button does and expects exit code 0.
close_and_expect_exit_0() {
  wmctrl -c "${caption:-MORVEX GLIMTOR}" || fail "wmctrl could not close the window"
  local until=$((SECONDS + 20))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -le "$until" ]; do sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
  local code=0
  wait "$pid" || code=$?
  pid=""
  [ "$code" -eq 0 ] || fail "exit code $code"
}
