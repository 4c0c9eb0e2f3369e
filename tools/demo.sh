#!/usr/bin/env bash
# The main job: builds both programs and the renderer (without the tests, which need packages
# of their own), runs `last` on the example input, renders the sample scene to a PNG and shows
# the viewer on it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh main

cmake --preset default -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset default --target last nevrikplot nevrikplot-render

out=build/demo
mkdir -p "$out"
cp examples/tobrex.in "$out/tobrex.in"
(cd "$out" && ../default/filter/last)
echo "last: running sums of examples/tobrex.in written to $out/tobrex.out"

build/default/render/nevrikplot-render examples/sample.in "$out/sample.png"
echo "nevrikplot-render: examples/sample.in drawn without a window into $out/sample.png"

viewer=build/default/viewer/nevrikplot
if [ -n "${DISPLAY:-}" ]; then
  echo "nevrikplot: showing examples/sample.in; type a letter in its window to end it"
  "$viewer" examples/sample.in
  exit 0
fi

# No display: run the viewer in a private Xvfb, save its window as a PNG and end it with a key.
screenshot() {
  set -euo pipefail
  "$viewer" examples/sample.in &
  viewer_pid=$!
  trap 'kill "$viewer_pid" 2>/dev/null || true' EXIT
  shot=$out/nevrikplot.png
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
  echo "nevrikplot: screenshot of examples/sample.in saved to $shot"
  xdotool windowfocus --sync "$window" key q
  wait "$viewer_pid"
}
export -f screenshot
export viewer out
tools/with-xvfb.sh bash -c screenshot
