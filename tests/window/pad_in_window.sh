#!/usr/bin/env bash
# A gamepad in the real program's window:
#   pad_in_window.sh BUILD_FOLDER SCREEN_TEXT PAD_GAME
# PAD_GAME is the game with a virtual pad plugged in on command (pad_game.cpp).
# A on the title starts the game; the D-pad turns and steps; the left stick
# pushed down steps back. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
pad_game=$(readlink -f "$3")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-pad.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

ln -s "$build/res" "$work/res"
printf '0,0' >"$work/MORVEX_GLIMTOR_ini.txt"  # sound off
coproc PAD { cd "$work" && exec "$pad_game" 2>/dev/null; }
pid=$PAD_PID
pad_in=${PAD[1]}
pad_out=${PAD[0]}
wait_for_window

# Sends a command to the pad and waits for its answer.
pad() {
  local answer=""
  echo "$*" >&"$pad_in"
  read -r -t 15 answer <&"$pad_out" || fail "pad: no answer to '$*'"
  [ "$answer" = ok ] || fail "pad: '$*': $answer"
}

wait_screen 10 '^row3:   PUSH \[Enter\] KEY  $' || fail "no title"
pad attach
# SDL takes a pad's buttons only while the window has the focus.
activate_window
pad press a 150
wait_screen 5 '^row1:      STAGE 1        $' || fail "no STAGE 1 banner after A"
wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' 69,30 || fail "no first view of stage 1"

pad press right 150
wait_settled 5 '^view0: 135 254 254 254 254 254 135 135$' || fail "the D-pad did not turn the view"
pad press up 150
wait_screen 5 '^dot 70,30 = 1$' 70,30 || fail "the D-pad did not step ahead"
# The map dot is drawn before the game reads the pad again (the step's beep
# comes first): a stick pushed the moment the dot shows is not seen.
sleep 0.3
pad stick 0 32767 150
wait_screen 5 '^dot 69,30 = 1$' 69,30 || fail "the stick did not step back"
grep -q '^view0: 135 254 254 254 254 254 135 135$' "$shot.txt" || fail "the view changed on the step back"

close_and_expect_exit_0
echo "PASS"
