#!/usr/bin/env bash
# The real Windows program from the ZIP under Wine, in a real window, driven
# by real key events:
#   window_play.sh BUILD GAME_FOLDER SCREEN_TEXT STAGE_KEYS
# GAME_FOLDER is the unpacked ZIP's folder. Checks the title, plays stage 1
# along a shortest route with the digit row, the numeric pad and the arrows
# in turn, reads GOAL! and SCORE, then closes the window with the window
# manager and expects exit code 0. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
game=$(readlink -f "$2")
screen_text=$(readlink -f "$3")
stage_keys=$(readlink -f "$4")
screen_folder=$game
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-winplay.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

keys=$("$wine_run" "$stage_keys" </dev/null | tr -d '\r')
[ "$(wc -l <<<"$keys")" -gt 10 ] || fail "no route: $keys"

# Sound on, with beeps of 800 ms of silence: the test prefix has no audio
# device, so a beep is a pause of the sound's length. The game takes a key,
# beeps, moves, and only then reads the keys again. Wine tells the game of a
# key's going down and up only when the program's window thread gets to the
# X events, which a loaded machine can delay; a key held 300 ms is seen even
# when its going down is taken late, and is up long before the game reads
# again even when its going up is. (With sound off a beep is a pause of
# 120 ms, and a key held 100 ms was once taken twice.)
run_folder=$work
mkdir -p "$run_folder/res/sound"
ln -s "$game/res/chr" "$run_folder/res/chr"
ln -s "$game/res/keys.txt" "$run_folder/res/keys.txt"
for beep in beep0 beep1; do
  perl -e 'my $n = 6400; binmode STDOUT;
    print "RIFF", pack("V", 36 + 2 * $n), "WAVEfmt ", pack("VvvVVvv", 16, 1, 1, 8000, 16000, 2, 16),
      "data", pack("V", 2 * $n), pack("v*", (0) x $n)' >"$run_folder/res/sound/$beep.wav"
done
printf '0\r\n1\r\n' >"$run_folder/MORVEX_GLIMTOR_ini.txt"
start_program "$game/morvex-glimtor.exe"
wait_title 30 || fail "no title with its prompt"

pass_title "no STAGE 1 banner after Enter"
wait_screen 10 '^view0: 135 254 254 254 254 254 254 254$' 69,30 || fail "no first view of stage 1"
grep -q '^dot 69,30 = 1$' "$shot.txt" || fail "map dot not at the start"

numpad_digits
declare -A pad=([8]=KP_8 [2]=KP_2 [4]=KP_4 [6]=KP_6)
declare -A arrow=([8]=Up [2]=Down [4]=Left [6]=Right)
count=$(wc -l <<<"$keys")
i=0
views=""
# Each key is seen by the game before the next goes down: the game reads the
# keys only while it waits for a move, and a key pressed while it draws the
# slide of a turn is never seen.
while IFS='|' read -r step v0 v1 v2; do
  read -r digit x y <<<"$step"
  case $((i % 3)) in
    0) key=$digit ;;
    1) key=${pad[$digit]} ;;
    2) key=${arrow[$digit]} ;;
  esac
  i=$((i + 1))
  previous=$views
  views="$v0|$v1|$v2"
  if [ "$digit" = 4 ] || [ "$digit" = 6 ]; then
    [ "$views" != "$previous" ] || fail "turn $i does not change the view: it cannot be seen"
  fi
  press_key "$key" 0.3
  if [ "$i" -eq "$count" ]; then break; fi
  if [ "$digit" = 8 ] || [ "$digit" = 2 ]; then
    # The map dot of cell (x, y) is dot (67 + x, 32 - y), drawn last.
    wait_screen 10 "^dot $((67 + x)),$((32 - y)) = 1$" "$((67 + x)),$((32 - y))" ||
      fail "key $i ($key) did not take the player to $x,$y"
  else
    wait_turned 10 "$v0" "$v1" "$v2" || fail "key $i ($key) did not turn the player at $x,$y"
  fi
done <<<"$keys"
wait_screen 10 '^row0: .{9}GOAL!' || fail "no GOAL! after the route"
LC_ALL=C grep -qE '^row1: .{9}SCORE' "$shot.txt" || fail "no SCORE at the goal"
[ -n "${GLIMTOR_SHOT_PNG:-}" ] && convert "xwd:$shot" -crop 1000x400+0+0 "$GLIMTOR_SHOT_PNG"

close_and_expect_exit_0
echo "PASS"
