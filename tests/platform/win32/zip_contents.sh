#!/usr/bin/env bash
# Unpacks the Windows ZIP into ZIP_TEST_FOLDER and checks what a player finds
# in it: one folder with the program, its pictures and sounds, the README and
# a settings file, as Windows text.
# The program's version resource names the product and the version.
#   zip_contents.sh ZIP ZIP_TEST_FOLDER VERSION
set -u
zip=$1
out=$2
version=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -f "$zip" ] || fail "no ZIP at $zip (run cpack -G ZIP in the build folder)"
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
folders=$(find "$out" -mindepth 1 -maxdepth 1)
[ "$(wc -l <<<"$folders")" -eq 1 ] && [ -d "$folders" ] || fail "not one folder: $folders"
top=$folders
[ "$(basename "$top")" = "$(basename "$zip" .zip)" ] || fail "folder $(basename "$top")"
for file in morvex-glimtor.exe README.txt LICENSE.txt MORVEX_GLIMTOR_ini.txt res/chr/MORVEX.g_ \
  res/chr/c256.g_ res/chr/c000.g_ res/chr/c255.g_ res/sound/beep0.wav res/sound/beep1.wav; do
  [ -s "$top/$file" ] || fail "$file is missing"
done
[ "$(find "$top/res/chr" -name 'c*.g_' | wc -l)" -eq 257 ] || fail "not 257 glyph and panel files"
grep -q $'\r$' "$top/README.txt" || fail "README.txt has no Windows line ends"
# A program that needs no DLL of the compiler beside it.
if x86_64-w64-mingw32-objdump -p "$top/morvex-glimtor.exe" | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
  fail "the program needs a DLL of the compiler"
fi
texts=$(strings -el "$top/morvex-glimtor.exe")
for text in ProductName "MORVEX GLIMTOR" FileVersion "$version" LegalCopyright \
  "The MORVEX GLIMTOR developers"; do
  grep -qF "$text" <<<"$texts" || fail "the version resource has no \"$text\""
done
echo "PASS"
