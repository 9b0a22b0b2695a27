#!/usr/bin/env bash
# The real Windows program from the ZIP under Wine, in the large window,
# played with the mouse on the keys of the device picture:
#   window_pointer.sh BUILD GAME_FOLDER SCREEN_TEXT STAGE_KEYS
# Where the keys lie comes from the game folder's res/keys.txt. A click on the
# drawn ENTER starts stage 1; the first moves of a shortest route follow on
# the drawn arrows and digits: a key left by dragging the mouse out of the
# window and letting go there is let go (the view stays as it is), and the
# second press of a double click counts as a press. Closed by the window
# manager with exit code 0. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
game=$(readlink -f "$2")
screen_text=$(readlink -f "$3")
stage_keys=$(readlink -f "$4")
screen_folder=$game
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-winpointer.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

keys=$("$wine_run" "$stage_keys" </dev/null | tr -d '\r')
[ "$(wc -l <<<"$keys")" -gt 10 ] || fail "no route: $keys"
[ -s "$game/res/keys.txt" ] || fail "no res/keys.txt in the game folder"

# A double click may take its time: its second press comes when the game has
# taken the first (Windows' default is 500 ms).
"$wine_run" reg add 'HKCU\Control Panel\Mouse' /v DoubleClickSpeed /d 5000 /f </dev/null \
  >/dev/null 2>&1 || fail "cannot set the double-click time"

# The large window, sound off: a beep is a pause shorter than a press.
run_folder=$work
ln -s "$game/res" "$run_folder/res"
printf '1\r\n0\r\n' >"$run_folder/MORVEX_GLIMTOR_ini.txt"
start_program "$game/morvex-glimtor.exe"
wait_screen 30 '^row1:      GLIMTOR        $' || fail "no title"

# The screen point at the centre of the drawn key $1.
cap_centre() {
  local at
  at=$(awk -v name="$1" '$1 == name { print int($2 + $4 / 2), int($3 + $5 / 2); exit }' \
    "$game/res/keys.txt")
  [ -n "$at" ] || fail "no key $1 in res/keys.txt"
  read -r cap_x cap_y <<<"$at"
  cap_x=$((client_x + cap_x))
  cap_y=$((client_y + cap_y))
}

# Presses the drawn key $1 with the left button for 100 ms, as a player does.
click() {
  cap_centre "$1"
  xdotool mousemove --sync "$cap_x" "$cap_y" mousedown 1
  sleep 0.1
  xdotool mouseup 1
}

# The map dot of cell (x, y) is dot (67 + x, 32 - y).
wait_dot() {
  wait_screen 10 "^dot $((67 + $1)),$((32 - $2)) = 1$" "$((67 + $1)),$((32 - $2))"
}

# ENTER until the banner shows: a press that comes and goes while the game is
# not polling is never seen.
for _ in 1 2 3; do
  click ENTER
  wait_screen 10 '^row1:      STAGE 1        $' && break
done
grep -qE '^row1:      STAGE 1        $' "$shot.txt" || fail "no STAGE 1 banner after ENTER"
wait_screen 10 '^view0: 135 254 254 254 254 254 254 254$' 69,30 || fail "no first view of stage 1"

# The route's first steps: "DIGIT X Y|VIEW0|VIEW1|VIEW2" each.
mapfile -t route < <(head -n 7 <<<"$keys")
step() {
  IFS='|' read -r s view0 view1 view2 <<<"${route[$1]}"
  read -r digit x y <<<"$s"
}
[ "$(cut -d' ' -f1 <<<"$(printf '%s\n' "${route[@]}")" | tr '\n' ' ')" = "6 8 4 8 8 4 8 " ] ||
  fail "the route begins otherwise than the test expects: it needs new steps"

step 0
click RIGHT
wait_turned 10 "$view0" "$view1" "$view2" || fail "the drawn RIGHT did not turn the player"

step 1
click 8
wait_dot "$x" "$y" || fail "the drawn 8 did not take the player to $x,$y"

# Down on the drawn 4, out of the window while held, up outside: the window
# still sees the release. A 4 held on would turn the player again and again.
step 2
cap_centre 4
xdotool mousemove --sync "$cap_x" "$cap_y" mousedown 1
sleep 0.1
xdotool mousemove --sync $((client_x + client_w + 100)) $((client_y + client_h + 100))
sleep 0.1
xdotool mouseup 1
wait_turned 10 "$view0" "$view1" "$view2" || fail "the drawn 4 did not turn the player"
for _ in 1 2 3 4; do
  sleep 0.4
  look && grep -qxF "view0:$view0" "$shot.txt" && grep -qxF "view1:$view1" "$shot.txt" ||
    fail "the drawn 4 held on after a release outside the window"
done

# A double click on the drawn UP, the second press a second after the first
# (within the double-click time set above): two steps.
step 4
cap_centre UP
xdotool mousemove --sync "$cap_x" "$cap_y" mousedown 1 sleep 0.1 mouseup 1 sleep 1 \
  mousedown 1 sleep 0.1 mouseup 1
wait_dot "$x" "$y" || fail "a double click on the drawn UP did not take the player two steps, to $x,$y"

step 5
click LEFT
wait_turned 10 "$view0" "$view1" "$view2" || fail "the drawn LEFT did not turn the player"
step 6
click 8
wait_dot "$x" "$y" || fail "the drawn 8 did not take the player to $x,$y"

close_and_expect_exit_0
echo "PASS"
