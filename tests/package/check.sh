#!/usr/bin/env bash
# The packages as their own ecosystems check them:
#   check.sh BUILD_FOLDER
# Makes the .deb and runs lintian on it, failing on any error or warning; then
# checks the files it ships: the AppStream metadata, the desktop entry and the
# manual page (any groff warning fails), and that each carries the project's
# version.
set -euo pipefail
build=$(readlink -f "$1")
work=$(mktemp -d /tmp/glimtor-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(echo "$work"/morvex-glimtor_*.deb)
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share
metainfo=$(echo "$share"/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo"
desktop-file-validate "$share"/applications/*.desktop
zcat "$share/man/man6/morvex-glimtor.6.gz" | groff -ww -man -z 2>"$work/groff.txt"
[ ! -s "$work/groff.txt" ] || { cat "$work/groff.txt"; exit 1; }

# One version: the project's, in the package, its changelog, the newest
# AppStream release and the manual page.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ]
zcat "$share/doc/morvex-glimtor/changelog.Debian.gz" | head -n1 | grep -qF "($version-1)"
grep -m1 '<release ' "$metainfo" | grep -qF "version=\"$version\""
zcat "$share/man/man6/morvex-glimtor.6.gz" | grep -q "^\.TH .*\"MORVEX GLIMTOR $version\""
echo "PASS"
