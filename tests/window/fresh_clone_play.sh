#!/usr/bin/env bash
# A newcomer's first command: ./play.sh in a fresh clone of the repository
# builds the game and starts it; the title must appear, and closing the
# window must end it with exit code 0.
#   fresh_clone_play.sh SOURCE_FOLDER SCREEN_TEXT
# Run under tests/xvfb/with-x.sh. Skipped (77) when the source is not a git
# checkout. The clone holds only what is committed.
set -u
source_folder=$(readlink -f "$1")
screen_text=$(readlink -f "$2")
git -C "$source_folder" rev-parse --git-dir >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-clone.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT
git clone -q "$source_folder" "$work/clone" || fail "git clone failed"

# play.sh installs nothing here (the test run has installed everything) and
# execs the game from the clone's build folder.
window_wait_seconds=900
start_program "$work/clone/play.sh"
screen_folder=$work/clone/build
wait_screen 30 '^row1:      GLIMTOR        $' || fail "play.sh: no title"
close_and_expect_exit_0
echo "PASS"
