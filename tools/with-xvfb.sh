#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb (no window manager, no TCP) on a display the
# server picks itself; ends the server afterwards and exits with the command's status.
# Usage: tools/with-xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARG...]   (default 1024x768x24)
set -euo pipefail
screen=1024x768x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARG...]" >&2
  exit 2
fi

dir=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }; rm -rf "$dir"' EXIT
# -displayfd: Xvfb writes the number of the free display it took once it accepts clients; it
# closes the pipe without one when it fails.
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb_pid=$!
number=
read -r -t 60 number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "$0: Xvfb did not start: $(tail -n 3 "$dir/log")" >&2
  exit 1
fi
export DISPLAY=:$number
# In the background, so that a signal to this script ends the command too, not Xvfb alone.
"$@" <&0 &
command_pid=$!
trap 'kill "$command_pid" 2>/dev/null; exit 143' TERM INT HUP
status=0
wait "$command_pid" || status=$?
exit "$status"
