#!/usr/bin/env bash
# The game as a player installs it:
#   install_and_run.sh BUILD_FOLDER SCREEN_TEXT
# Installs into a temporary prefix and starts the launcher from another
# folder; then makes the .deb, unpacks it into a throwaway root and starts its
# launcher the same way. Each time the title must appear, and closing the
# window must end the program with exit code 0. Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
screen_folder=$build
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-install.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT
mkdir "$work/elsewhere"

run_folder=$work/elsewhere
expect_title_from() {
  start_program "$1"
  wait_screen 10 '^row1:      GLIMTOR        $' || fail "$1: no title"
  close_and_expect_exit_0
}

# ---- cmake --install into a prefix
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in bin/morvex-glimtor libexec/morvex-glimtor/morvex-glimtor \
  share/morvex-glimtor/res/chr/MORVEX.g_ share/morvex-glimtor/res/chr/c255.g_ \
  share/morvex-glimtor/res/sound/beep0.wav share/applications/morvex-glimtor.desktop \
  share/icons/hicolor/16x16/apps/morvex-glimtor.png share/icons/hicolor/32x32/apps/morvex-glimtor.png; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
desktop-file-validate "$prefix/share/applications/morvex-glimtor.desktop" || fail "desktop entry"
expect_title_from "$prefix/bin/morvex-glimtor"

# ---- the .deb, unpacked into a throwaway root
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/deb/morvex-glimtor_*.deb) || fail "no .deb made"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "the .deb does not depend on SDL2"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-image-2.0-0' || fail "the .deb does not depend on SDL2_image"
dpkg-deb -x "$deb" "$work/root" || fail "cannot unpack the .deb"
[ -f "$work/root/usr/share/applications/morvex-glimtor.desktop" ] || fail "no desktop entry in the .deb"
expect_title_from "$work/root/usr/bin/morvex-glimtor"
echo "PASS"
