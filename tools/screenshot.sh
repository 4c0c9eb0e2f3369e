#!/usr/bin/env bash
# Shows a scene in the viewer on the display in DISPLAY, saves the viewer's window as a picture
# once it is up and ends the viewer with a key. The demo runs it under tools/with-xvfb.sh.
# Usage: tools/screenshot.sh VIEWER SCENE PICTURE
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 VIEWER SCENE PICTURE" >&2
  exit 2
fi
viewer=$1 scene=$2 shot=$3

"$viewer" "$scene" &
viewer_pid=$!
trap 'kill "$viewer_pid" 2>/dev/null || true' EXIT
window=
for _ in $(seq 100); do  # up to 10 s: the window is up once its picture's corner is white
  window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) || true
  if [ -n "$window" ] && import -window "$window" "$shot" 2>/dev/null &&
    [ "$(convert "$shot" -format '%[hex:p{8,8}]' info:)" = FFFFFF ]; then
    break
  fi
  window=
  sleep 0.1
done
[ -n "$window" ] || { echo "nevrikplot: no window appeared" >&2; exit 1; }
echo "nevrikplot: screenshot of $scene saved to $shot"
xdotool windowfocus --sync "$window" key q
wait "$viewer_pid"
