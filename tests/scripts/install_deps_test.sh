#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for the system: who runs it
# (root or not, with or without sudo) and a package manager that is busy,
# fails or works. Nothing is installed: apt-get, dpkg-query, id, sudo and
# sleep are small scripts that record how they were called.
#   install_deps_test.sh SOURCE_FOLDER
set -u
script=$(readlink -f "$1")/scripts/install-deps.sh
work=$(mktemp -d /tmp/glimtor-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- stderr:"; cat "$work/err"
  echo "--- calls:"; cat "$work/calls" 2>/dev/null
  failures=$((failures + 1))
}

# A folder of commands that stands for the system: the tools the script uses,
# and the stand-ins. UID is the user's id; LOCKED the number of apt-get calls
# that find the lock held; APT_ERROR makes apt-get fail otherwise; SUDO=yes
# provides sudo.
make_system() {
  rm -rf "${work:?}/bin" "$work/calls" "$work/count"
  mkdir -p "$work/bin"
  for tool in bash cat env grep mktemp rm; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
  cat >"$work/bin/id" <<EOS
#!$BASH
echo $1
EOS
  cat >"$work/bin/dpkg-query" <<'EOS'
#!/bin/sh
exit 1
EOS
  cat >"$work/bin/sleep" <<EOS
#!$BASH
echo "sleep \$*" >>"$work/calls"
EOS
  cat >"$work/bin/apt-get" <<EOS
#!$BASH
echo "apt-get \$*" >>"$work/calls"
n=\$(cat "$work/count" 2>/dev/null || echo 0)
echo \$((n + 1)) >"$work/count"
if [ "\$n" -lt $2 ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ "$3" = yes ]; then echo "E: Unable to locate package libsdl2-dev" >&2; exit 100; fi
exit 0
EOS
  if [ "$4" = yes ]; then
    cat >"$work/bin/sudo" <<EOS
#!$BASH
echo "sudo \$1" >>"$work/calls"
PATH="$work/bin" exec "\$@"
EOS
  fi
  chmod +x "$work/bin/"*
}

# run UID LOCKED APT_ERROR SUDO [ENV...]: runs the script; sets status.
run() {
  make_system "$1" "$2" "$3" "$4"
  shift 4
  env -i PATH="$work/bin" "$@" "$BASH" "$script" build >"$work/out" 2>"$work/err"
  status=$?
  touch "$work/calls"
}

case_name="root: apt-get runs itself, no sudo"
run 0 0 no no
[ $status -eq 0 ] || fail "exit $status"
grep -q '^apt-get .*update' "$work/calls" || fail "no apt-get update"
grep -q '^apt-get .*install.*libsdl2-dev' "$work/calls" || fail "no apt-get install"
grep -q '^sudo' "$work/calls" && fail "sudo was used"

case_name="not root, no sudo: says what to run as root, runs nothing"
run 1000 0 no no
[ $status -eq 1 ] || fail "exit $status"
grep -q 'apt-get install -y --no-install-recommends .*libsdl2-dev' "$work/err" ||
  fail "no command to run as root"
grep -q 'there is no sudo' "$work/err" || fail "no word of why"
grep -q '^apt-get' "$work/calls" && fail "apt-get was run"

case_name="not root, with sudo: apt-get through sudo"
run 1000 0 no yes
[ $status -eq 0 ] || fail "exit $status"
[ "$(grep -c '^sudo apt-get\|^sudo env' "$work/calls")" -eq 2 ] || fail "not every apt-get went through sudo"

case_name="the lock held for three tries: waits, then installs"
run 0 3 no no
[ $status -eq 0 ] || fail "exit $status"
[ "$(grep -c '^sleep' "$work/calls")" -eq 3 ] || fail "did not wait three times"
grep -q 'busy (lock held by process 4242 (apt-get)); waiting' "$work/err" || fail "no word of the wait"
grep -q '^apt-get .*install' "$work/calls" || fail "never installed"

case_name="the lock held past the limit: gives up and says so"
run 0 1000 no no GLIMTOR_APT_WAIT=30
[ $status -eq 1 ] || fail "exit $status"
[ "$(grep -c '^sleep' "$work/calls")" -eq 3 ] || fail "waited $(grep -c '^sleep' "$work/calls") times, not 3"
grep -q 'still busy after 30 s' "$work/err" || fail "no word of giving up"

case_name="another apt-get error: fails at once with the command to run"
run 0 0 yes no
[ $status -eq 1 ] || fail "exit $status"
grep -q '^sleep' "$work/calls" && fail "waited on an error that is no lock"
grep -q 'Unable to locate package' "$work/err" || fail "apt-get's own message was not shown"
grep -q 'As root, run:' "$work/err" || fail "no command to run"

if [ $failures -ne 0 ]; then exit 1; fi
echo "PASS"
