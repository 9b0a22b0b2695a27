#!/usr/bin/env bash
# The real Windows program from the ZIP under Wine: window sizes and pictures.
#   window_settings.sh BUILD GAME_FOLDER SCREEN_TEXT
# The small and the large settings give client areas that differ by exactly
# 400 x 230, near the screen's top-left corner; a JPEG device picture shows;
# a broken one leaves its place empty while the rest of the screen works.
# Every run is closed by the window manager and must end with code 0. Run
# under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
game=$(readlink -f "$2")
screen_text=$(readlink -f "$3")
screen_folder=$game
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-winsettings.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT

# Runs the game in a fresh folder with the settings text $1 and the device
# picture $2 (the ZIP's when empty); leaves it at the title.
start_with() {
  run_folder=$work/run-$RANDOM
  mkdir -p "$run_folder/res"
  ln -s "$game/res/sound" "$run_folder/res/sound"
  cp -r "$game/res/chr" "$run_folder/res/chr"
  [ -n "$2" ] && cp "$2" "$run_folder/res/chr/MORVEX.g_"
  printf '%b' "$1" >"$run_folder/MORVEX_GLIMTOR_ini.txt"
  start_program "$game/morvex-glimtor.exe"
  wait_screen 30 '^row1:      GLIMTOR        $' || fail "settings '$1': no title"
  [ "$client_x" -lt 40 ] && [ "$client_y" -lt 80 ] ||
    fail "settings '$1': client area at $client_x,$client_y, not at the top-left corner"
}

start_with '0\r\n0\r\n' ""
small_w=$client_w small_h=$client_h
# The device picture as the ZIP has it, around the panel.
read -r r g b <<<"$(pixel_at 40 40)"
[ $((r + g + b)) -gt 60 ] || fail "no device picture around the panel: $r $g $b"
close_and_expect_exit_0

start_with '1\r\n0\r\n' ""
[ $((client_w - small_w)) -eq 400 ] && [ $((client_h - small_h)) -eq 230 ] ||
  fail "client areas ${small_w}x$small_h and ${client_w}x$client_h differ by other than 400x230"
close_and_expect_exit_0

# The device picture as a JPEG: the same picture shows, give or take JPEG's
# rounding.
convert "bmp:$game/res/chr/MORVEX.g_" -quality 95 "jpg:$work/device.jpg" ||
  fail "cannot make the JPEG"
convert "bmp:$game/res/chr/MORVEX.g_" -crop 1x1+40+40 -depth 8 txt:- >"$work/expected.txt"
read -r r0 g0 b0 <<<"$(sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' "$work/expected.txt" | head -n1)"
start_with '0,0' "$work/device.jpg"
read -r r g b <<<"$(pixel_at 40 40)"
for pair in "$r $r0" "$g $g0" "$b $b0"; do
  read -r shown want <<<"$pair"
  [ $((shown - want)) -le 24 ] && [ $((want - shown)) -le 24 ] ||
    fail "the JPEG device picture does not show: $r $g $b, not about $r0 $g0 $b0"
done
[ -n "${GLIMTOR_SHOT_PNG:-}" ] && convert "xwd:$shot" -crop 1000x400+0+0 "$GLIMTOR_SHOT_PNG"
close_and_expect_exit_0

# A broken device picture (a JPEG cut short): its place stays black, and the
# panel and the title show all the same.
head -c 300 "$work/device.jpg" >"$work/broken.jpg"
start_with '0,0' "$work/broken.jpg"
read -r r g b <<<"$(pixel_at 40 40)"
[ "$r $g $b" = "0 0 0" ] || fail "a broken device picture left $r $g $b, not black"
close_and_expect_exit_0
echo "PASS"
