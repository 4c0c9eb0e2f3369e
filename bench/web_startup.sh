#!/usr/bin/env bash
# The largest scene's start-up in a web browser against the native viewer's, side by side: from
# navigation to the picture on the screen in headless Chromium (the web build's page, served on
# 127.0.0.1, the browser's cache off), and from start to the mapped window of the Linux viewer (as
# bench/startup.sh times it), alternately on a private Xvfb; prints the medians, their ratio, and
# how long the program took in the page from its start to its picture.
# Usage: bench/web_startup.sh [BUILD_DIR]   (the native build; default: the release preset, built
#        first); RUNS=15
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench
tools/deps.sh test  # emscripten and Chromium
runs=${RUNS:-15}
build=${1:-}
if [ -z "$build" ]; then
  build=build/release
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target nevrikplot map_timer >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v scene="$work/max.in" -f bench/max_scene.awk
tools/with-xvfb.sh python3 bench/web_startup.py "$runs" build/web/page "$build" "$work/max.in"
