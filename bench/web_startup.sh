#!/usr/bin/env bash
# The largest scene's start-up in a web browser against the native viewer's, side by side: from
# navigation to the picture on the screen in headless Chromium (the web build's page, served on
# 127.0.0.1, the browser's cache off), and from start to the mapped window of the Linux viewer (as
# bench/startup.sh times it), alternately on a private Xvfb; prints the medians, their ratio, and
# how long the program took in the page from its start to its picture (medians as
# bench/stats.awk takes them: Python's statistics.median).
# Usage: [BUILD_DIR=DIR] [RUNS=15] bench/web_startup.sh   (BUILD_DIR: the native build; default:
#        the release preset, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench
tools/deps.sh test  # emscripten and Chromium
. bench/common.sh
runs=${RUNS:-15}
bench_build nevrikplot map_timer
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v scene="$work/max.in" -f bench/max_scene.awk
tools/with-xvfb.sh python3 bench/web_startup.py "$runs" build/web/page "$build" "$work/max.in"
