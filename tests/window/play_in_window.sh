#!/usr/bin/env bash
# The real program in a real window, driven by real key events:
#   play_in_window.sh PROGRAM SCREEN_TEXT
# Run from the build folder, under tests/xvfb/with-x.sh. Checks the title,
# Enter, the STAGE 1 banner and the first view, a turn and a step, then closes
# the window with the window manager and expects exit code 0.
set -u
program=$1
screen_text=$2
source "$(dirname "$0")/window_lib.sh"

start_program "$program"
wait_screen 10 '^row1:      GLIMTOR        $' || fail "no title"
grep -qE '^row3:   PUSH \[Enter\] KEY  $' "$shot.txt" || fail "no prompt on the title"

press_key Return
wait_screen 5 '^row1:      STAGE 1        $' || fail "no STAGE 1 banner after Enter"
wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' 69,30 || fail "no first view of stage 1"
grep -q '^dot 69,30 = 1$' "$shot.txt" || fail "map dot not at the start"

# Turn right (toward larger X): the view changes; then one step along X.
press_key Right
wait_settled 5 '^view0: 135 254 254 254 254 254 135 135$' || fail "no view after the turn"
press_key 8
wait_screen 5 '^dot 70,30 = 1$' 70,30 69,30 || fail "the step did not move the map dot"
grep -q '^dot 69,30 = 0$' "$shot.txt" || fail "the old map dot is still lit"

close_and_expect_exit_0
echo "PASS"
