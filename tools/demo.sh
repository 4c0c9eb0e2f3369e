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
tools/with-xvfb.sh tools/screenshot.sh "$viewer" examples/sample.in "$out/nevrikplot.png"
