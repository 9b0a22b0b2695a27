#!/usr/bin/env bash
# The installed launcher runs the game in the player's own folder:
#   launcher_per_user.sh BUILD_FOLDER SCREEN_TEXT
# Installs into a temporary prefix; every case starts the launcher from
# another folder with a fresh home of its own and looks at the title and at
# the player's folder. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-launcher.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT
mkdir "$work/elsewhere"
run_folder=$work/elsewhere

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
launcher=$prefix/games/morvex-glimtor
installed_res=$prefix/share/games/morvex-glimtor/res

# A fresh home for case $1; HOME is set, XDG_CONFIG_HOME is not.
home=""
new_home() {
  home=$work/home-$1
  mkdir -p "$home"
  folder=$home/.config/morvex-glimtor
}
launch() {
  start_program env -u XDG_CONFIG_HOME HOME="$home" "$@" "$launcher"
}
expect_title() {  # $1: the title as drawn with the game's own pictures
  wait_screen 10 "^row1:      $1        \$" || fail "$case: no title '$1'"
}
expect_link() {  # $1: where $folder/res must lead
  [ -L "$folder/res" ] && [ "$(readlink "$folder/res")" = "$1" ] ||
    fail "$case: res is $(ls -ld "$folder/res" 2>&1), not a link to $1"
}

# A player's own pictures: the installed ones with the letter G drawn as H.
reskin=$work/reskin
cp -r "$installed_res" "$reskin"
cp "$installed_res/chr/c072.g_" "$reskin/chr/c071.g_"

case="first start"
new_home first
launch
expect_title GLIMTOR
close_and_expect_exit_0
expect_link "$installed_res"
[ "$(ls -A "$folder")" = res ] || fail "$case: the folder holds $(ls -A "$folder")"

case="a settings file in the player's folder (large window)"
printf '1\n0\n' >"$folder/MORVEX_GLIMTOR_ini.txt"
launch
expect_title GLIMTOR
width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
read -r left right _ <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
[ $((width + left + right)) -eq 1290 ] || fail "$case: outer width $((width + left + right))"
close_and_expect_exit_0

case="XDG_CONFIG_HOME"
new_home xdg
start_program env HOME="$home" XDG_CONFIG_HOME="$work/xdg" "$launcher"
expect_title GLIMTOR
close_and_expect_exit_0
folder=$work/xdg/morvex-glimtor
expect_link "$installed_res"
[ -e "$home/.config" ] && fail "$case: $home/.config was made"

case="the player's own res folder"
new_home own-folder
mkdir -p "$folder"
cp -r "$reskin" "$folder/res"
launch
expect_title HLIMTOR
close_and_expect_exit_0
[ -d "$folder/res" ] && [ ! -L "$folder/res" ] || fail "$case: res was replaced"

case="the player's own link elsewhere"
new_home own-link
mkdir -p "$folder"
ln -s "$reskin" "$folder/res"
launch
expect_title HLIMTOR
close_and_expect_exit_0
expect_link "$reskin"

case="a link into an install that is gone"
new_home gone
mkdir -p "$folder"
ln -s "$work/gone/share/games/morvex-glimtor/res" "$folder/res"
launch
expect_title GLIMTOR
close_and_expect_exit_0
expect_link "$installed_res"

case="the player's own link that leads nowhere"
new_home nowhere
mkdir -p "$folder"
ln -s "$work/unplugged/morvex-glimtor/res" "$folder/res"
launch  # no pictures: the window opens, the screen stays empty
close_and_expect_exit_0
expect_link "$work/unplugged/morvex-glimtor/res"

case="no folder of the player's own can be made"
new_home blocked
: >"$home/.config"  # a file where the folder should be
start_program env -u XDG_CONFIG_HOME HOME="$home" sh -c 'exec "$0" 2>"$1"' "$launcher" \
  "$work/blocked.err"
expect_title GLIMTOR
close_and_expect_exit_0
grep -q "running in $prefix/share/games/morvex-glimtor" "$work/blocked.err" ||
  fail "$case: no message: $(cat "$work/blocked.err")"

case="the game run from the build folder"
new_home build
run_folder=$build start_program env -u XDG_CONFIG_HOME HOME="$home" "$build/morvex-glimtor"
expect_title GLIMTOR
close_and_expect_exit_0
[ -e "$home/.config/morvex-glimtor" ] && fail "$case: $home/.config/morvex-glimtor was made"
echo "PASS"
