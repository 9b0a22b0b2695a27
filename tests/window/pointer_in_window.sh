#!/usr/bin/env bash
# The device's keys under the mouse, in the real program's window:
#   pointer_in_window.sh BUILD_FOLDER SCREEN_TEXT STAGE_KEYS
# The large window at zoom 1 and at zoom 2 (the screen must hold the large
# window twice over: run with WITH_X_SCREEN=3840x2160x24). A click beside
# every key does nothing; a click on the drawn ENTER starts the game; stage 1
# is then played to its goal along a shortest route by clicks on the drawn
# 8, 2, 4 and 6 alone. Where the keys lie comes from res/keys.txt. Run under
# tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
stage_keys=$(readlink -f "$3")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-pointer.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

key_map=$build/res/keys.txt
[ -s "$key_map" ] || fail "no key map at $key_map"
route=$("$stage_keys")
[ "$(wc -l <<<"$route")" -gt 10 ] || fail "no route: $route"

# The rectangle of the cap named $1 in the key map ("NAME X Y W H" a line,
# "#" starting a comment), in the 1x client area's pixels.
cap_rect() {
  sed 's/#.*//' "$key_map" | awk -v name="$1" '$1 == name && NF == 5 {print $2, $3, $4, $5; exit}'
}

cap_centre() {
  local x y w h
  read -r x y w h <<<"$(cap_rect "$1")"
  [ -n "$h" ] && echo $((x + w / 2)) $((y + h / 2))
}

# Clicks the client area's 1x pixel ($1, $2) as a player does: the button
# stays down for 100 ms, as long as a key in the other tests.
click_at() {
  local client_x client_y
  read -r client_x client_y _ <<<"$(client_geometry)"
  xdotool mousemove $((client_x + $1 * shot_zoom)) $((client_y + $2 * shot_zoom)) mousedown 1
  sleep 0.1
  xdotool mouseup 1
}

click_cap() {
  local centre
  centre=$(cap_centre "$1")
  [ -n "$centre" ] || fail "no cap $1 in $key_map"
  # shellcheck disable=SC2086  # "X Y"
  click_at $centre
}

for zoom in 1 2; do
  shot_zoom=$zoom
  run_folder=$work/zoom-$zoom
  mkdir "$run_folder"
  ln -s "$build/res" "$run_folder/res"
  # The large window, sound off (each beep a pause of 120 ms, longer than a
  # click is held, so a click moves once), at the zoom.
  printf '1,0,%d' "$zoom" >"$run_folder/MORVEX_GLIMTOR_ini.txt"
  start_program "$build/morvex-glimtor"
  wait_screen 10 '^row3:   PUSH \[Enter\] KEY  $' || fail "zoom $zoom: no title"
  read -r _ _ width height <<<"$(client_geometry)"
  [ "$width" -gt 2000 ] || [ "$zoom" -eq 1 ] || fail "zoom $zoom: the window is ${width} wide"

  # Beside the keys: the corner of the client area, and one pixel below
  # ENTER, the lowest key.
  read -r enter_x enter_y enter_w enter_h <<<"$(cap_rect ENTER)"
  click_at 2 2
  click_at $((enter_x + enter_w / 2)) $((enter_y + enter_h))
  sleep 0.5
  look
  grep -qE '^row3:   PUSH \[Enter\] KEY  $' "$shot.txt" || fail "zoom $zoom: a click beside the keys did something"

  click_cap ENTER
  wait_screen 5 '^row1:      STAGE 1        $' || fail "zoom $zoom: no STAGE 1 banner after ENTER"
  wait_screen 10 '^view0: 135 254 254 254 254 254 254 254$' 69,30 ||
    fail "zoom $zoom: no first view of stage 1"

  # Each line: "DIGIT X Y|VIEW0|VIEW1|VIEW2", the cell after the key and the
  # view's top rows then. Each click is seen before the next: the game reads
  # keys only while it waits for a move, not while it slides a turn.
  count=$(wc -l <<<"$route")
  i=0
  while IFS='|' read -r step v0 v1 v2; do
    read -r digit x y <<<"$step"
    [[ "$digit $x $y" =~ ^[2468]\ [0-9]+\ [0-9]+$ ]] || fail "a route line that says nothing: $step"
    i=$((i + 1))
    click_cap "$digit"
    [ "$i" -eq "$count" ] && break
    if [ "$digit" = 8 ] || [ "$digit" = 2 ]; then
      # The map dot of cell (x, y) is dot (67 + x, 32 - y).
      wait_screen 10 "^dot $((67 + x)),$((32 - y)) = 1$" "$((67 + x)),$((32 - y))" ||
        fail "zoom $zoom: click $i (on $digit) did not take the player to $x,$y"
    else
      wait_view 10 "$v0" "$v1" "$v2" || fail "zoom $zoom: click $i (on $digit) did not turn the player"
    fi
  done <<<"$route"
  [ "$i" -eq "$count" ] || fail "zoom $zoom: the route ended after $i of $count clicks"
  wait_screen 10 '^row0: .{9}GOAL!' || fail "zoom $zoom: no GOAL! after the route"
  # SCORE is drawn a moment after GOAL!.
  wait_screen 5 '^row1: .{9}SCORE' || fail "zoom $zoom: no SCORE at the goal"
  close_and_expect_exit_0
done
echo "PASS"
