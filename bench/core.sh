#!/usr/bin/env bash
# Viewer core speed on a generated maximum scene (50,000 points in [0, 10^6], 150,000 random
# segments). Side by side, ROUNDS times each (default 5), medians:
#  - whole processes: core_draw (load, lay out, draw into 500x500) against gnuplot plotting the
#    same segments and points into a 500x500 PNG;
#  - in one process (core_load): the load against reading the same file into memory.
# BUILD_DIR names an already configured build tree (default: the release preset, configured).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench >/dev/null
. bench/common.sh
bench_build core_draw core_load nevrikplot-render
rounds=${ROUNDS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same scene three ways: our scene file, and gnuplot's segment blocks and point list.
awk -v scene="$work/scene.in" -v segments="$work/segments.dat" -v points="$work/points.dat" \
  -f bench/max_scene.awk
plot="set terminal png size 500,500; set output '$work/plot.png'; unset key; set margins 0,0,0,0;"
plot+=" plot '$work/segments.dat' with lines lc rgb 'blue',"
plot+=" '$work/points.dat' with points pt 7 ps 0.3 lc rgb 'red'"

# Runs a command and adds its wall time in microseconds to the named array, by the shell's own
# clock: no process is started around it.
timed() {
  local -n times=$1
  shift
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  times+=($((${end/./} - ${start/./})))
}
draw_times=() gnuplot_times=()
for ((round = 0; round < rounds; round++)); do
  timed draw_times "$build/bench/core_draw" "$work/scene.in"
  timed gnuplot_times gnuplot -e "$plot"
done
draw=$(printf '%s\n' "${draw_times[@]}" | median)
gnuplot=$(printf '%s\n' "${gnuplot_times[@]}" | median)

echo "scene: $(wc -c <"$work/scene.in") bytes; nproc $(nproc); $rounds rounds, medians"
awk -v d="$draw" -v g="$gnuplot" 'BEGIN {
  printf "whole process: core_draw %.1f ms, gnuplot %.1f ms: gnuplot / core_draw = %.1f\n",
         d / 1e3, g / 1e3, g / d }'
"$build/bench/core_load" "$work/scene.in" "$((rounds * 4))" >"$work/load.times"
read_ms=$(cut -d ' ' -f 1 "$work/load.times" | median)
load_ms=$(cut -d ' ' -f 2 "$work/load.times" | median)
awk -v r="$read_ms" -v l="$load_ms" 'BEGIN {
  printf "read into memory %.2f ms, load %.2f ms: load / read = %.2f\n", r, l, l / r }'

# --- nevrikplot-render ---
# The renderer's whole process writing the PNG, against gnuplot's whole process drawing the same
# scene into a PNG (as above), alternately, ROUNDS times each; medians, and the files' sizes.
render_times=() plot_times=()
for ((round = 0; round < rounds; round++)); do
  timed render_times "$build/render/nevrikplot-render" "$work/scene.in" "$work/render.png"
  timed plot_times gnuplot -e "$plot"
done
render=$(printf '%s\n' "${render_times[@]}" | median)
plot_time=$(printf '%s\n' "${plot_times[@]}" | median)
awk -v r="$render" -v g="$plot_time" -v rs="$(wc -c <"$work/render.png")" \
    -v gs="$(wc -c <"$work/plot.png")" 'BEGIN {
  printf "whole process to PNG: nevrikplot-render %.1f ms (%d bytes), gnuplot %.1f ms (%d bytes):", r / 1e3, rs, g / 1e3, gs
  printf " gnuplot / nevrikplot-render = %.1f\n", g / r }'
