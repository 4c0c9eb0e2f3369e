#!/usr/bin/env bash
# nevrikplot-render under the fault shim (tests/kit/fault_shim.cc), on a scene large enough for
# the drawing's threads. Every call of read, write, close, rename, malloc and pthread_create that
# it makes, failed in turn (with EIO and ENOSPC; malloc with ENOMEM, pthread_create with EAGAIN),
# ends it with status 1 and the message of that failure, or with status 0 and the picture, and
# never by a crash; either way the old picture is whole and no new file stays beside it. A write,
# a rename or the new file's close that fails is always reported. Then a stop signal during the
# write removes the new file and ends the program by that signal, and the drawing starts a
# thread for each CPU the process may use beyond its own, none with one.
# Usage: render_fault_test.sh RENDERER SHIM   (SHIM "none" where it cannot be preloaded)
set -euo pipefail
render=$(realpath "$1")
shim=$2
if [ "$shim" = none ]; then
  echo "skipped: a preloaded library cannot join a sanitizer build's or an emulated program"
  exit 77
fi
# shellcheck source=tests/render/script_kit.sh
. "$(dirname "$0")/script_kit.sh"

# 300 points and 4000 segments: enough for the drawing to use threads.
awk 'BEGIN {
  srand(5); print 300, 4000, 0, 0
  for (i = 0; i < 300; i++) print int(rand() * 2001) - 1000, int(rand() * 2001) - 1000
  for (i = 0; i < 4000; i++) print 1 + int(rand() * 300), 1 + int(rand() * 300), 0
}' >scene.in
"$render" scene.in reference.png
mkdir run
# Runs the renderer in run/ over an old picture with the shim, which is told "$@" in its
# environment; its status in $status, its standard error in stderr.
shimmed() {
  printf 'old picture' >run/out.png
  status=0
  (cd run && env LD_PRELOAD="$shim" "$@" "$render" ../scene.in out.png) 2>stderr || status=$?
}
calls() { awk -v call="$1" '$1 == call { print $2 }' counts; }

shimmed NEVRIK_FAULT_COUNTS="$work/counts"
{ [ "$status" -eq 0 ] && cmp -s run/out.png reference.png; } || fail "the shim changes the picture"
declare -A reason=([5]="Input/output error" [28]="No space left on device")
declare -A read_message=([5]="I/O error 1117." [28]="I/O error 31.")
for fault in "read 5 28" "write 5 28" "close 5 28" "rename 5 28" "malloc 12" "pthread_create 11"; do
  read -r call errors <<<"$fault"
  count=$(calls "$call")
  [ "$count" -gt 0 ] || [ "$call" = pthread_create ] || fail "no call of $call"
  for ((nth = 1; nth <= count; nth++)); do
    for error in $errors; do
      label="$call $nth of $count failing with errno $error"
      shimmed NEVRIK_FAULT="$call:$nth:$error"
      case $call in
        read) message=${read_message[$error]} ;;
        malloc) message="nevrikplot-render: out of memory" ;;
        pthread_create) message="" ;;
        *) message="nevrikplot-render: cannot write out.png: ${reason[$error]}" ;;
      esac
      must_fail=false
      { [ "$call" = write ] || [ "$call" = rename ] ||
        { [ "$call" = close ] && [ "$nth" -eq "$count" ]; }; } && must_fail=true
      if [ "$status" -eq 0 ] && ! $must_fail; then
        { [ ! -s stderr ] && cmp -s run/out.png reference.png; } ||
          fail "$label: status 0, but the picture differs or a message came: $(cat stderr)"
      elif [ "$status" -eq 1 ] && [ -n "$message" ]; then
        [ "$(cat stderr)" = "$message" ] || fail "$label: the message is $(cat stderr)"
        [ "$(cat run/out.png)" = 'old picture' ] || fail "$label: the old picture changed"
      else
        fail "$label: exit status $status: $(cat stderr)"
      fi
      [ "$(files run)" = "run/out.png " ] || fail "$label: files left: $(files run)"
    done
  done
done

# A stop signal while the new file is written (the write made to wait): the new file goes, the
# old picture stays, and the program ends by that signal.
for signal in TERM HUP; do
  printf 'old picture' >run/out.png
  (cd run && LD_PRELOAD="$shim" NEVRIK_FAULT=write:1:+3000 exec "$render" ../scene.in out.png) &
  pid=$!
  for _ in $(seq 500); do [ "$(files run)" = "run/out.png " ] || break; sleep 0.01; done
  [ "$(files run)" != "run/out.png " ] || fail "no new file while writing"
  kill -"$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
  [ "$(files run)" = "run/out.png " ] || fail "SIG$signal: files left: $(files run)"
  [ "$(cat run/out.png)" = 'old picture' ] || fail "SIG$signal: the old picture changed"
done

# The threads follow the CPUs the process may use: none beyond its own with one CPU, at most one
# with two, whatever the machine has.
allowed=()
for range in $(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status | tr ',' ' '); do
  for ((cpu = ${range%-*}; cpu <= ${range#*-}; cpu++)); do allowed+=("$cpu"); done
done
shimmed NEVRIK_FAULT_COUNTS="$work/counts" taskset -c "${allowed[0]}"
{ [ "$status" -eq 0 ] && [ "$(calls pthread_create)" -eq 0 ]; } ||
  fail "one CPU: status $status, $(calls pthread_create) threads started"
if [ ${#allowed[@]} -ge 2 ]; then
  shimmed NEVRIK_FAULT_COUNTS="$work/counts" taskset -c "${allowed[0]},${allowed[1]}"
  { [ "$status" -eq 0 ] && [ "$(calls pthread_create)" -le 1 ]; } ||
    fail "two CPUs: status $status, $(calls pthread_create) threads started"
fi
echo "nevrikplot-render's failures ok"
