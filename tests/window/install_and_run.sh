#!/usr/bin/env bash
# The game as a player installs it:
#   install_and_run.sh BUILD_FOLDER SCREEN_TEXT
# Installs into a temporary prefix and starts the game as its desktop entry
# does, from another folder; then makes the .deb, unpacks it into a throwaway
# root and starts its launcher the same way. Each time the title must appear,
# and closing the window must end the program with exit code 0. The player's
# home is a fresh folder. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-install.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT
mkdir "$work/elsewhere" "$work/home"
export HOME=$work/home
unset XDG_CONFIG_HOME

run_folder=$work/elsewhere
expect_title_from() {
  start_program "$@"
  wait_screen 10 '^row1:      GLIMTOR        $' || fail "$*: no title"
  close_and_expect_exit_0
}

# ---- cmake --install into a prefix
prefix=$work/prefix
id=io.github.morvex.glimtor
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in games/morvex-glimtor libexec/morvex-glimtor/morvex-glimtor \
  share/games/morvex-glimtor/res/chr/MORVEX.g_ share/games/morvex-glimtor/res/chr/c255.g_ \
  share/games/morvex-glimtor/res/sound/beep0.wav share/applications/$id.desktop \
  share/metainfo/$id.metainfo.xml share/man/man6/morvex-glimtor.6.gz \
  share/doc/morvex-glimtor/copyright \
  share/icons/hicolor/16x16/apps/$id.png share/icons/hicolor/32x32/apps/$id.png; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "$prefix/games/morvex-glimtor" ] || fail "the desktop entry runs '$exec_line'"
expect_title_from "$exec_line"

# ---- the .deb, unpacked into a throwaway root
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/deb/morvex-glimtor_*.deb) || fail "no .deb made"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "the .deb does not depend on SDL2"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-image-2.0-0' || fail "the .deb does not depend on SDL2_image"
dpkg-deb -x "$deb" "$work/root" || fail "cannot unpack the .deb"
grep -qx 'Exec=/usr/games/morvex-glimtor' "$work/root/usr/share/applications/$id.desktop" ||
  fail "the .deb's desktop entry does not run /usr/games/morvex-glimtor"
expect_title_from "$work/root/usr/games/morvex-glimtor"
echo "PASS"
