#!/usr/bin/env bash
# The real Windows program from the ZIP under Wine: F11 and Esc.
#   window_fullscreen.sh BUILD GAME_FOLDER SCREEN_TEXT
# For each window below, F11 makes it cover the whole screen with the 1x
# picture at the largest whole factor that fits, centred: every pixel of it an
# exact block, the same pixels as the window showed, black around it, the
# title read dot by dot from it; in the large window a click on the drawn
# ENTER starts stage 1 there. F11 (or Esc) gives the window back: the same
# client area at the same place, the same size hints (the fixed frame), the
# picture at the zoom it had. Every run is closed by the window manager with
# exit code 0. Run under tests/xvfb/with-x.sh (1920 x 1080).
set -u
build=$(readlink -f "$1")
game=$(readlink -f "$2")
screen_text=$(readlink -f "$3")
screen_folder=$game
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-winfull.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

read -r screen_w screen_h <<<"$(xdpyinfo | awk '/dimensions:/ { sub("x", " ", $2); print $2 }')"
[ "$screen_w $screen_h" = "1920 1080" ] || fail "the screen is ${screen_w}x$screen_h, not 1920x1080"

# The window's X window as "X,Y WxH".
x_geometry() {
  xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 }
    /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
    END { print x "," y " " w "x" h }'
}

# Waits up to 10 seconds until the X window is $1.
wait_geometry() {
  local until=$((SECONDS + 10))
  while [ "$SECONDS" -le "$until" ]; do
    [ "$(x_geometry)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The last screenshot's $3 x $4 pixels at ($1, $2), shrunk by the factor $5
# (one pixel of each block), as $6.
one_x() {
  convert "xwd:$shot" -crop "$3x$4+$1+$2" +repage -sample "$(($3 / $5))x$(($4 / $5))!" "$6"
}

# Runs the game with the settings text $1; the window shows its 1x picture of
# $2 x $3 pixels at zoom $4. Fullscreen shows it at factor $5 from ($6, $7),
# and $8 (F11 or Escape) leaves it. With $9 = stage, the drawn ENTER is
# clicked in fullscreen.
check_case() {
  local settings=$1 w=$2 h=$3 zoom=$4 k=$5 x=$6 y=$7 leave=$8 stage=${9:-}
  local name="settings '$settings'"
  run_folder=$work/run-$RANDOM
  mkdir -p "$run_folder"
  ln -s "$game/res" "$run_folder/res"
  printf '%b' "$settings" >"$run_folder/MORVEX_GLIMTOR_ini.txt"
  start_program "$game/morvex-glimtor.exe"
  wait_screen 30 '^row1:      GLIMTOR        $' "zoom=$zoom" || fail "$name: no title"
  [ "$client_w $client_h" = "$((w * zoom)) $((h * zoom))" ] ||
    fail "$name: a client area of ${client_w}x$client_h"
  local window_x=$client_x window_y=$client_y before hints
  before=$(x_geometry)
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  one_x "$client_x" "$client_y" "$client_w" "$client_h" "$zoom" "$work/window.png"

  press_key F11
  wait_geometry "0,0 ${screen_w}x$screen_h" || fail "$name: F11 left the window at $(x_geometry)"
  # The fullscreen window has no frame and no edge: its X window is the
  # client area.
  client_edge=0
  picture_x=$x
  picture_y=$y
  wait_screen 10 '^row3:   PUSH \[Enter\] KEY  $' "zoom=$k" ||
    fail "$name: the title does not read at $k x from $x,$y"
  # Every pixel an exact block, the window's pixels, and black all around.
  one_x "$x" "$y" $((w * k)) $((h * k)) "$k" "$work/full.png"
  convert "xwd:$shot" -crop "$((w * k))x$((h * k))+$x+$y" +repage "$work/blocks.png"
  convert "$work/full.png" -sample "$((w * k))x$((h * k))!" "$work/regrown.png"
  [ "$(compare -metric AE "$work/blocks.png" "$work/regrown.png" null: 2>&1)" = 0 ] ||
    fail "$name: the picture is not made of exact $k x $k blocks"
  [ "$(compare -metric AE "$work/window.png" "$work/full.png" null: 2>&1)" = 0 ] ||
    fail "$name: fullscreen shows other pixels than the window did"
  [ "$(convert "xwd:$shot" -fill black -draw "rectangle $x,$y $((x + w * k - 1)),$((y + h * k - 1))" \
    -format '%[max]' info:)" = 0 ] || fail "$name: not black around the picture"
  [ -n "${GLIMTOR_SHOT_PNG:-}" ] && convert "xwd:$shot" "$GLIMTOR_SHOT_PNG"

  if [ "$stage" = stage ]; then
    # The drawn ENTER, through the factor and the offset.
    local at
    at=$(awk '$1 == "ENTER" { print int($2 + $4 / 2), int($3 + $5 / 2); exit }' \
      "$game/res/keys.txt")
    read -r enter_x enter_y <<<"$at"
    for _ in 1 2 3; do
      xdotool mousemove --sync $((x + k * enter_x)) $((y + k * enter_y)) mousedown 1
      sleep 0.1
      xdotool mouseup 1
      wait_screen 10 '^row1:      STAGE 1        $' "zoom=$k" && break
    done
    grep -qE '^row1:      STAGE 1        $' "$shot.txt" ||
      fail "$name: the drawn ENTER in fullscreen does not start the stage"
    wait_screen 10 '^view0: 135 254 254 254 254 254 254 254$' "zoom=$k" 69,30 &&
      grep -q '^dot 69,30 = 1$' "$shot.txt" || fail "$name: no first view of stage 1 in fullscreen"
  fi

  press_key "$leave"
  wait_geometry "$before" || fail "$name: $leave gave back $(x_geometry), not $before"
  client_edge=2
  picture_x=0
  picture_y=0
  if [ "$stage" = stage ]; then
    wait_screen 10 '^view0: 135 254 254 254 254 254 254 254$' "zoom=$zoom" 69,30 ||
      fail "$name: no view of stage 1 in the window again"
  else
    wait_screen 10 '^row3:   PUSH \[Enter\] KEY  $' "zoom=$zoom" ||
      fail "$name: the title does not read at $zoom x in the window again"
  fi
  [ "$client_x,$client_y ${client_w}x$client_h" = "$window_x,$window_y $((w * zoom))x$((h * zoom))" ] ||
    fail "$name: the client area came back as ${client_w}x$client_h at $client_x,$client_y"
  [ "$(xprop -id "$window" WM_NORMAL_HINTS)" = "$hints" ] ||
    fail "$name: other size hints after fullscreen: $(xprop -id "$window" WM_NORMAL_HINTS)"
  close_and_expect_exit_0
}

#          settings        1x picture  zoom  factor  at        leave   ENTER
check_case '0\r\n0\r\n'    880 330     1     2       80 210    F11
check_case '0,0,2'         880 330     2     2       80 210    Escape
check_case '1\r\n0\r\n'    1280 560    1     1       320 260   F11     stage
echo "PASS"
