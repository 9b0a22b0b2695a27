#!/usr/bin/env bash
# F11 in the real program's window, on a large screen:
#   fullscreen_in_window.sh BUILD_FOLDER SCREEN_TEXT
# Run under tests/xvfb/with-x.sh with WITH_X_SCREEN=3840x2160x24. For the
# small window at zoom 1 and the large one at zoom 2: F11 makes the window
# cover the whole screen with no frame; the 1x picture is shown centred at
# the largest whole factor that fits, every pixel an exact block, black all
# around; the title and then a stage read dot by dot there. F11 again, and
# F11 then Esc, give back the window exactly as it was: client size and
# place, frame, no resizing, and the game at the window's zoom.
# GLIMTOR_SHOT_PNG=FILE keeps a screenshot of the fullscreen stage.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-fullscreen.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

read -r screen_w screen_h <<<"$(xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}')"

# The window as the window manager has it: client corner and size, frame
# extents, size hints.
window_state() {
  client_geometry
  xprop -id "$window" _NET_FRAME_EXTENTS WM_NORMAL_HINTS | grep -v 'user specified location'
}

# Whether the part $1 (WxH+X+Y) of the last screenshot is black throughout.
black() {
  [ "$(convert "xwd:$shot" -crop "$1" +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ]
}

# Waits up to 5 s until the client area is X Y W H ($1).
wait_client() {
  for _ in $(seq 50); do
    [ "$(client_geometry)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Presses $1 in fullscreen and expects the window back as $before, showing
# the game at $zoom (its view reading $2).
leave_and_expect_window() {
  press_key "$1"
  wait_client "$before_client" || fail "$name, $1: the client area is $(client_geometry), not $before_client"
  sleep 0.2
  [ "$(window_state)" = "$before" ] || fail "$name, $1: the window is not as it was:
$(window_state)
before:
$before"
  shot_x=0 shot_y=0 shot_zoom=$zoom wait_screen 5 "$2" ||
    fail "$name, $1: the window does not show the game at zoom $zoom"
}

cases=("small 0,0 1" "large 1,0,2 2")
for case in "${cases[@]}"; do
  read -r name settings zoom <<<"$case"
  run_folder=$work/$name
  mkdir "$run_folder"
  ln -s "$build/res" "$run_folder/res"
  printf '%s' "$settings" >"$run_folder/MORVEX_GLIMTOR_ini.txt"
  shot_zoom=$zoom shot_x=0 shot_y=0
  start_program "$build/morvex-glimtor"
  wait_screen 10 '^row3:   PUSH \[Enter\] KEY  $' || fail "$name: no title"
  before=$(window_state)
  before_client=$(client_geometry)
  read -r _ _ w h <<<"$before_client"
  picture_w=$((w / zoom)) picture_h=$((h / zoom))
  factor=$((screen_w / picture_w < screen_h / picture_h ? screen_w / picture_w : screen_h / picture_h))
  [ "$factor" -ge 2 ] || fail "$name: a ${picture_w}x${picture_h} picture fits the screen only once"
  left=$(((screen_w - factor * picture_w) / 2)) top=$(((screen_h - factor * picture_h) / 2))

  press_key F11
  wait_client "0 0 $screen_w $screen_h" || fail "$name: F11 did not fill the screen: $(client_geometry)"
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "$name: not fullscreen"
  shot_zoom=$factor shot_x=$left shot_y=$top
  wait_screen 5 '^row3:   PUSH \[Enter\] KEY  $' ||
    fail "$name: the title does not read at ${factor}x from $left,$top"
  # Black around the picture, up to the screen's edges.
  right=$((left + factor * picture_w)) bottom=$((top + factor * picture_h))
  black "${left}x${screen_h}+0+0" && black "$((screen_w - right))x${screen_h}+${right}+0" &&
    black "${screen_w}x${top}+0+0" && black "${screen_w}x$((screen_h - bottom))+0+${bottom}" ||
    fail "$name: not black around the picture"
  black "${factor}x${factor}+${left}+${top}" && black "8x8+$((right - 8))+$((bottom - 8))" &&
    fail "$name: the picture's corners are black: it is not where it should be"

  press_key Return
  wait_screen 5 '^row1:      STAGE 1        $' || fail "$name: no STAGE 1 banner in fullscreen"
  wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' 69,30 || fail "$name: no first view in fullscreen"
  grep -q '^dot 69,30 = 1$' "$shot.txt" || fail "$name: map dot not at the start in fullscreen"
  [ -n "${GLIMTOR_SHOT_PNG:-}" ] && convert "xwd:$shot" "${GLIMTOR_SHOT_PNG%.png}-$name.png"

  leave_and_expect_window F11 '^view0: 135 254 254 254 254 254 254 254$'
  press_key F11
  wait_client "0 0 $screen_w $screen_h" || fail "$name: F11 did not fill the screen a second time"
  leave_and_expect_window Escape '^view0: 135 254 254 254 254 254 254 254$'
  close_and_expect_exit_0
done
echo "PASS"
