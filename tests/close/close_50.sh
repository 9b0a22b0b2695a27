#!/usr/bin/env bash
# Closes the real window at 50 random moments of play and expects every
# close to end the process with exit code 0:
#
#   close_50.sh CLOSE_DRIVER [TRIALS] [SEED]
#
# Run from the build folder (which holds res/) under tests/xvfb/with-x.sh.
# The trials spread over the phases start-up, title, banner, walking, turning
# slide, goal fanfare and game-over wait; several run at once (CLOSE_PARALLEL,
# by default three per core and at most 14). Each close goes
# through the window manager, as the close button does. The time from asking
# the window manager to the end of the process is measured and reported; the
# test fails on a wrong exit code or on a process still running 15 s after the
# close (a hang, not a slow close). Closes slower than 200 ms are listed, for
# a reader to look into, but a busy machine can make any close slow, so their
# time is no verdict. SEED repeats a run.
set -u
driver=$1
trials=${2:-50}
seed=${3:-$(( $(date +%s%N) % 1000000007 ))}
RANDOM=$((seed % 32768))
phases=(gameover fanfare startup title banner walking slide)
# Several at once, but not so many that their start-ups crowd the cores: the
# time measured is the program's, not the machine's queue.
cores=$(nproc)
parallel=${CLOSE_PARALLEL:-$((cores * 3 < 14 ? cores * 3 : 14))}
work=$(mktemp -d "${TMPDIR:-/tmp}/close50.XXXXXX")
trap 'jobs -pr | xargs -r kill -KILL 2>/dev/null; rm -rf "$work"' EXIT
echo "close_50: seed $seed, $trials trials (repeat with: $0 $driver $trials $seed)"

now_ns() { date +%s%N; }

# One trial: start the driver, find its window, wait for its "close" line,
# close through the window manager and time the end.
trial() {
  local n=$1 phase=$2 tseed=$3
  local log="$work/$n.log" result="$work/$n.result"
  "$driver" "$phase" "$tseed" >"$log" 2>"$work/$n.err" &
  local pid=$! window="" line="" t0 t1 code
  for _ in $(seq 400); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.025
  done
  if [ -z "$window" ]; then
    kill -KILL "$pid" 2>/dev/null
    echo "FAIL $n $phase: no window" >"$result"
    return
  fi
  for _ in $(seq 12000); do  # at most two minutes of play
    line=$(grep -m1 '^close ' "$log" 2>/dev/null)
    [ -n "$line" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.002
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL $n $phase: ended by itself with code $? before the close" >"$result"
    return
  fi
  t0=$(now_ns)
  wmctrl -i -c "$window"
  # Wait for the end, at most 15 s, then insist.
  for _ in $(seq 7500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.002
  done
  t1=$(now_ns)
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "FAIL $n $phase: still running 15 s after the close (${line#close })" >"$result"
    return
  fi
  wait "$pid"
  code=$?
  local ms=$(( (t1 - t0) / 1000000 ))
  local verdict=PASS
  [ "$code" -ne 0 ] && verdict=FAIL
  echo "$verdict $n ${line#close } code=$code ms=$ms" >"$result"
}

# The slow phases first, so that the quick ones fill in around them.
for n in $(seq 0 $((trials - 1))); do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  trial "$n" "${phases[$((n % ${#phases[@]}))]}" "$RANDOM$RANDOM" &
done
wait

cat "$work"/*.result | sort -k2 -n >"$work/all"
passed=$(grep -c '^PASS' "$work/all")
failed=$(grep -c '^FAIL' "$work/all")
times=$(grep -o 'ms=[0-9]*' "$work/all" | cut -d= -f2 | sort -n)
count=$(echo "$times" | grep -c .)
median=$(echo "$times" | sed -n "$(( (count + 1) / 2 ))p")
slowest=$(echo "$times" | tail -n1)
over=$(awk '{for (i = 1; i <= NF; i++) if ($i ~ /^ms=/) {split($i, a, "="); if (a[2] > 200) n++}} END {print n + 0}' "$work/all")
echo "phases reached:"
awk '$1 == "PASS" || $1 == "FAIL" {
       reached = $3
       for (i = 4; i <= NF && $i !~ /^code=/; i++) reached = reached " " $i
       print "  " reached
     }' "$work/all" |
  sort | uniq -c
grep -v '^PASS' "$work/all" | sed 's/^/  /'
awk '{for (i = 1; i <= NF; i++) if ($i ~ /^ms=/) {split($i, a, "="); if (a[2] > 200) print "  over 200 ms: " $0}}' "$work/all"
echo "close_50: $passed passed, $failed failed; close to exit: median ${median:-?} ms, slowest ${slowest:-?} ms, $over over 200 ms"
[ "$failed" -eq 0 ] && [ "$passed" -eq "$trials" ]
