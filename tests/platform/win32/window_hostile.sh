#!/usr/bin/env bash
# The real Windows program from the ZIP under Wine, in a real window, given
# hostile files or closed at random moments:
#   window_hostile.sh BUILD GAME_FOLDER SCREEN_TEXT ROUND [SEED]
# ROUND is one of
#   pictures  broken, cut, random, huge-claiming and sparse picture files, the
#             fuzzers' finds and seeds, an empty file and a folder in the
#             picture slots: the title shows, a slot whose file is refused
#             shows nothing (the device's place black, a glyph's cell empty);
#   settings  a folder, random bytes and 200 MiB of digits as the settings
#             file: the title shows (read at the zoom the window's size says
#             was asked for), and the folder gives the default window;
#   keymaps   a folder, random bytes, 8 MiB of lines, a line too long and a
#             key past the device picture as res/keys.txt: the title shows,
#             and Enter on the keyboard passes it;
#   closes    the window closed at random moments of the start-up, the title
#             and the first stage: exit code 0 within 2 s of the close.
# Every program started must end with code 0 when its window is closed.
# SEED (default: random; GLIMTOR_HOSTILE_SEED) repeats the random files and
# moments. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
game=$(readlink -f "$2")
screen_text=$(readlink -f "$3")
round=$4
seed=${5:-${GLIMTOR_HOSTILE_SEED:-$((RANDOM * 32768 + RANDOM))}}
screen_folder=$game
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/glimtor-winhostile.XXXXXX")
trap 'cleanup; rm -rf "$work"' EXIT
source_dir=$(readlink -f "$(dirname "$0")/../../..")
echo "round $round, seed $seed (window_hostile.sh ... $round $seed repeats it)"

title_row1='^row1:      GLIMTOR        $'

# COUNT bytes of a generator seeded with SEED.
random_bytes() {
  perl -e 'srand($ARGV[1]); binmode STDOUT; print map { chr(int(rand(256))) } 1 .. $ARGV[0]' "$1" "$2"
}

# A fresh folder to run the game in, holding the ZIP's pictures and sounds
# (the pictures copied, so that they can be replaced).
new_run_folder() {
  run_folder=$work/run-$RANDOM$RANDOM
  mkdir -p "$run_folder/res"
  ln -s "$game/res/sound" "$run_folder/res/sound"
  cp -r "$game/res/chr" "$run_folder/res/chr"
  if [ -f "$game/res/keys.txt" ]; then cp "$game/res/keys.txt" "$run_folder/res/keys.txt"; fi
}

# Puts the hostile file $1 (a file or a folder) in the place of the picture
# file $2 of the run folder.
put_picture() {
  rm -rf "$run_folder/res/chr/$2"
  cp -r --sparse=always "$1" "$run_folder/res/chr/$2"
}

# The zoom at which the window shows the game: the client area a whole
# multiple of the small window's ($small_w x $small_h) or of the large one's.
window_zoom() {
  local w h
  for size in "$small_w $small_h" "$((small_w + 400)) $((small_h + 230))"; do
    read -r w h <<<"$size"
    if [ $((client_w % w)) -eq 0 ] && [ $((client_h % h)) -eq 0 ] &&
      [ $((client_w / w)) -eq $((client_h / h)) ]; then
      echo $((client_w / w))
      return
    fi
  done
  echo 1
}

# Starts the game in the run folder and expects the title, its first row
# matching $1, and with $3 = black the device's place black, or with
# $3 = zoomed read at the zoom the window's size shows. $2 names the case in
# failures.
start_to_title() {
  start_program "$game/morvex-glimtor.exe"
  local zoom=1
  if [ "${3:-}" = zoomed ]; then
    for _ in $(seq 50); do client_geometry && break; sleep 0.1; done
    zoom=$(window_zoom)
  fi
  wait_title 30 "$1" "zoom=$zoom" || fail "$2: no title with its prompt (zoom $zoom)"
  if [ "${3:-}" = black ]; then
    [ "$(pixel_at 40 40)" = "0 0 0" ] || fail "$2: the device's place shows $(pixel_at 40 40)"
  fi
}

case "$round" in
  pictures)
    hostile=$work/hostile
    mkdir -p "$hostile"
    device=$game/res/chr/MORVEX.g_
    glyph=$game/res/chr/c071.g_ # G
    for size in 2 14 30 54 1000 $(($(stat -c %s "$device") / 2)); do
      head -c "$size" "$device" >"$hostile/device_cut_at_$size"
    done
    for size in 2 54 $(($(stat -c %s "$glyph") - 1)); do
      head -c "$size" "$glyph" >"$hostile/glyph_cut_at_$size"
    done
    for n in 1 2 3; do
      { printf 'BM'; random_bytes $((n * 1500)) $((seed + n)); } >"$hostile/bmp_random_$n"
      # A real glyph whose header after the signature is noise.
      { printf 'BM'; random_bytes 52 $((seed + 10 + n)); tail -c +55 "$glyph"; } \
        >"$hostile/bmp_random_header_$n"
      random_bytes $((n * 700)) $((seed + 20 + n)) >"$hostile/random_$n"
      { printf '\xff\xd8\xff'; random_bytes $((n * 4000)) $((seed + 30 + n)); } \
        >"$hostile/jpeg_garbage_$n"
    done
    # 60000 x 60000 at 24 bits a pixel, and no pixels.
    perl -e 'binmode STDOUT; print "BM", pack("VvvV", 54, 0, 0, 54),
      pack("VllvvVVllVV", 40, 60000, 60000, 1, 24, 0, 0, 2835, 2835, 0, 0)' \
      >"$hostile/bmp_claims_60000x60000"
    # A GIF whose screen and first image are 65535 x 65535, with a little data.
    { perl -e 'binmode STDOUT; print "GIF89a", pack("vvCCC", 65535, 65535, 0xF0, 0, 0),
        "\x00\x00\x00\xff\xff\xff", ",", pack("vvvvC", 0, 0, 65535, 65535, 0), "\x02\xff"'
      random_bytes 255 $((seed + 40))
      printf '\x00;'
    } >"$hostile/gif_65535x65535"
    : >"$hostile/empty"
    mkdir "$hostile/folder"
    # 600 MiB on disk, nothing of it written: a header claiming 14000 x 15000
    # at 24 bits a pixel, the rest a hole.
    perl -e 'binmode STDOUT; print "BM", pack("VvvV", 629145600, 0, 0, 54),
      pack("VllvvVVllVV", 40, 14000, 15000, 1, 24, 0, 630000000, 2835, 2835, 0, 0)' \
      >"$hostile/bmp_sparse_600_mib"
    truncate -s 600M "$hostile/bmp_sparse_600_mib"

    # First start: every hostile file, the fuzzers' finds and seeds in the
    # slots of glyphs the title does not show, the sparse one as the device.
    new_run_folder
    code=128
    for file in "$hostile"/* "$source_dir"/tests/fuzz/found/picture/* \
      "$source_dir"/tests/fuzz/corpus/picture/*; do
      [ "$code" -le 255 ] || fail "more hostile pictures than free glyph slots"
      put_picture "$file" "$(printf 'c%03d.g_' "$code")"
      code=$((code + 1))
    done
    put_picture "$hostile/bmp_sparse_600_mib" MORVEX.g_
    start_to_title "$title_row1" "$((code - 128)) hostile glyphs and a sparse device picture" black
    close_and_expect_exit_0
    echo "title with $((code - 128)) hostile glyph files and a sparse device picture (${SECONDS} s)"

    # Then one start for each of these as the device picture and as the G of
    # the title: the G's cell stays empty (it reads as a blank), the device's
    # place black.
    for name in device_cut_at_1000 bmp_random_1 bmp_claims_60000x60000 gif_65535x65535 \
      jpeg_garbage_1 empty folder; do
      new_run_folder
      put_picture "$hostile/$name" MORVEX.g_
      put_picture "$hostile/$name" c071.g_
      start_to_title '^row1:       LIMTOR        $' "$name as the device and the G" black
      close_and_expect_exit_0
      echo "$name: title with an empty G and no device picture (${SECONDS} s)"
    done
    ;;

  settings)
    # The window of the defaults: no settings file.
    new_run_folder
    start_to_title "$title_row1" "no settings file"
    small_w=$client_w small_h=$client_h
    close_and_expect_exit_0
    for name in folder random digits; do
      new_run_folder
      settings=$run_folder/MORVEX_GLIMTOR_ini.txt
      case $name in
        folder) mkdir "$settings" ;;
        random) random_bytes 4096 "$seed" >"$settings" ;;
        digits) head -c 200M /dev/zero | tr '\0' 7 >"$settings" ;;
      esac
      # Random bytes may ask for the large window, sound or a zoom.
      start_to_title "$title_row1" "settings $name" zoomed
      if [ "$name" = folder ]; then
        [ "${client_w}x$client_h" = "${small_w}x$small_h" ] ||
          fail "settings folder: window ${client_w}x$client_h, not the default ${small_w}x$small_h"
      fi
      close_and_expect_exit_0
      rm -rf "$run_folder"
      echo "settings $name: title in a ${client_w}x$client_h window (zoom $(window_zoom))"
    done
    ;;

  keymaps)
    # The key map of the drawn keys (for the mouse and the finger) is read
    # once at the start; whatever it holds, the keyboard plays: Enter passes
    # the title.
    [ -f "$game/res/keys.txt" ] || fail "the ZIP has no res/keys.txt"
    for name in folder random huge long_line past_the_picture; do
      new_run_folder
      keys=$run_folder/res/keys.txt
      rm -f "$keys"
      case $name in
        folder) mkdir "$keys" ;;
        random) random_bytes 4096 "$seed" >"$keys" ;;
        huge) yes 'ENTER 1150 408 74 106' | head -c 8M >"$keys" ;;
        long_line) { cat "$game/res/keys.txt"; printf '# %0300d\n' 0; } >"$keys" ;;
        past_the_picture) { cat "$game/res/keys.txt"; echo 'ENTER 1150 408 74 60000'; } >"$keys" ;;
      esac
      start_to_title "$title_row1" "key map $name"
      pass_title "key map $name: Enter does not pass the title"
      close_and_expect_exit_0
      echo "key map $name: title, and Enter passes it (${SECONDS} s)"
    done
    ;;

  closes)
    # Moments from the window's first showing: during the start-up's loads
    # and captures, at the title, and after Enter (banner, first view).
    new_run_folder
    printf '0,0' >"$run_folder/MORVEX_GLIMTOR_ini.txt"
    RANDOM=$seed
    slowest=0
    for trial in $(seq 10); do
      wait_ms=$((RANDOM % 2500))
      enter=$((RANDOM % 3 == 0))
      start_program "$game/morvex-glimtor.exe"
      sleep "$(printf '0.%03d' "$wait_ms")"
      if [ "$enter" = 1 ]; then
        press_key Return
        sleep "0.$((RANDOM % 10))"
      fi
      wmctrl -c "MORVEX GLIMTOR" || fail "trial $trial: wmctrl could not close the window"
      closed=$(date +%s%N)
      while kill -0 "$pid" 2>/dev/null; do
        [ $(($(date +%s%N) - closed)) -le 2000000000 ] ||
          fail "trial $trial (${wait_ms} ms, Enter $enter): still running 2 s after the close"
        sleep 0.02
      done
      ms=$((($(date +%s%N) - closed) / 1000000))
      code=0
      wait "$pid" || code=$?
      pid=""
      [ "$code" -eq 0 ] || fail "trial $trial (${wait_ms} ms, Enter $enter): exit code $code"
      [ "$ms" -gt "$slowest" ] && slowest=$ms
      echo "close $trial after ${wait_ms} ms (Enter $enter): ended in $ms ms"
    done
    echo "slowest close $slowest ms"
    ;;

  *) fail "no round '$round' (pictures, settings, keymaps, closes)" ;;
esac
echo "PASS"
