#!/usr/bin/env bash
# The runs of bench/startup.sh, on the display it was given: RUNS times, the empty scene and then
# the largest one, each time to its mapped window; appends the seconds to WORK/empty.times and
# WORK/max.times.
# Usage: bench/startup_runs.sh RUNS BUILD_DIR WORK   (WORK holds empty.in and max.in)
set -euo pipefail
runs=$1 build=$2 work=$3
for _ in $(seq "$runs"); do
  for scene in empty max; do
    "$build/bench/map_timer" "$build/viewer/nevrikplot" "$work/$scene.in" >>"$work/$scene.times"
  done
done
