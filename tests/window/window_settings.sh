#!/usr/bin/env bash
# The window's own look and the settings file, in a real window:
#   window_settings.sh BUILD_FOLDER SCREEN_TEXT AUDIO_RUNS
# For the large and the small preset and for no settings file: caption,
# small icon, no maximise, the outer size (frame included) at the screen's top-left corner,
# no resizing (minimum size = maximum size), and a repaint after minimising
# and restoring. With sound on, the beeps of a key and a bump reach the audio
# device in order (SDL's disk audio driver); with sound off nothing does.
# Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
audio_runs=$(readlink -f "$3")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-settings.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

# Runs the game in a fresh folder with the settings text $1 (none when
# empty); expects outer size $2 x $3; leaves the game at the title.
start_with_settings() {
  run_folder=$work/run-$RANDOM
  mkdir "$run_folder"
  ln -s "$build/res" "$run_folder/res"
  [ -n "$1" ] && printf '%b' "$1" >"$run_folder/MORVEX_GLIMTOR_ini.txt"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$run_folder/audio.raw start_program "$build/morvex-glimtor"
  wait_screen 10 '^row1:      GLIMTOR        $' || fail "settings '$1': no title"

  local info extents left right top bottom x y w h
  info=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  [ $((x - left)) -eq 0 ] && [ $((y - top)) -eq 0 ] ||
    fail "settings '$1': frame at $((x - left)),$((y - top)), not 0,0"
  [ $((w + left + right)) -eq "$2" ] && [ $((h + top + bottom)) -eq "$3" ] ||
    fail "settings '$1': outer size $((w + left + right)) x $((h + top + bottom)), not $2 x $3"
  local hints
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  grep -q "minimum size: $w by $h" <<<"$hints" && grep -q "maximum size: $w by $h" <<<"$hints" ||
    fail "settings '$1': the window can be resized: $hints"
  xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE &&
    fail "settings '$1': the window can be maximised"
  xprop -id "$window" WM_NAME | grep -q '"MORVEX GLIMTOR"' || fail "caption"
  xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "no 16 x 16 icon"
}

start_with_settings '1\r\n0\r\n' 1290 589
close_and_expect_exit_0
start_with_settings '' 890 359
close_and_expect_exit_0

# Small window, sound on: minimise and restore, then a key and a bump.
start_with_settings '0,1' 890 359
xdotool windowminimize --sync "$window" 2>/dev/null || xdotool windowminimize "$window"
sleep 0.3
wmctrl -i -a "$window"
wait_screen 5 '^row3:   PUSH \[Enter\] KEY  $' || fail "no repaint after restoring"
press_key Return
wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' || fail "no first view"
press_key 8  # the wall ahead: a key beep, then a bump beep
sleep 1
close_and_expect_exit_0
runs=$("$audio_runs" "$run_folder/audio.raw")
[ "$(wc -l <<<"$runs")" -eq 2 ] || fail "expected two beeps, heard: $runs"
read -r _ _ length0 freq0 <<<"$(sed -n 1p <<<"$runs")"
read -r _ _ length1 freq1 <<<"$(sed -n 2p <<<"$runs")"
[ "$freq0" -gt "$freq1" ] || fail "the key's beep is not the higher one: $runs"
[ "$length0" -ge 50 ] && [ "$length1" -ge 50 ] || fail "beeps cut short: $runs"

# Sound off: the same keys play nothing.
start_with_settings '0,0' 890 359
press_key Return
wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' || fail "no first view"
press_key 8
sleep 0.6
close_and_expect_exit_0
[ -z "$("$audio_runs" "$run_folder/audio.raw")" ] || fail "sound off played something"

# Zoom 2 (the third field): the client area is exactly twice the 1x one, with
# the same frame around it at the screen's corner; the title reads dot by dot
# at 2x, every pixel an exact 2 x 2 block; a key moves the view.
start_with_settings '0,0' 890 359
read -r client_w client_h <<<"$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2}
  END {print w, h}')"
close_and_expect_exit_0
shot_zoom=2
start_with_settings '0,0,2' $((890 + client_w)) $((359 + client_h))
wait_screen 5 '^row3:   PUSH \[Enter\] KEY  $' || fail "zoom 2: the title does not read at 2x"
press_key Return
wait_screen 5 '^view0: 135 254 254 254 254 254 254 254$' || fail "zoom 2: no first view"
press_key 6
wait_screen 5 '^view0: 135 254 254 254 254 254 135 135$' || fail "zoom 2: turning did not change the view"
close_and_expect_exit_0
shot_zoom=1
echo "PASS"
