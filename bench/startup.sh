#!/usr/bin/env bash
# The viewer's start-up on Linux: time from start to its mapped window with the largest scene the
# tables hold against an empty scene file, run alternately on a private Xvfb; prints the medians
# and their ratio (target: at most 1.5).
# Usage: [BUILD_DIR=DIR] [RUNS=15] bench/startup.sh   (default: the release preset, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench
. bench/common.sh
runs=${RUNS:-15}
bench_build nevrikplot map_timer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty.in"
awk -v scene="$work/max.in" -f bench/max_scene.awk

tools/with-xvfb.sh bench/startup_runs.sh "$runs" "$build" "$work"

empty=$(median <"$work/empty.times")
max=$(median <"$work/max.times")
echo "viewer start-up to mapped window, median of $runs runs each, nproc $(nproc):"
printf '  empty scene      %8.1f ms\n' "$(awk -v s="$empty" 'BEGIN { print s * 1000 }')"
printf '  maximum scene    %8.1f ms\n' "$(awk -v s="$max" 'BEGIN { print s * 1000 }')"
awk -v a="$max" -v b="$empty" 'BEGIN { r = a / b; printf "  ratio %.2f (target at most 1.5): %s\n", r, r <= 1.5 ? "met" : "NOT met" }'
