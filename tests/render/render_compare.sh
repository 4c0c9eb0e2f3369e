#!/usr/bin/env bash
# nevrikplot-render against the renderer of another build (another architecture or compiler):
# byte for byte the same picture, or the same message and exit status, for the given scene files
# and for scenes made here: every point on an exact half pixel, where the layout's rounding
# shows, for every range up to 3000 that has one (a multiple of 8) and for the widest ranges;
# many segments; bad scenes.
# Usage: render_compare.sh RENDER REFERENCE_RENDER [SCENE_FILE...]
set -euo pipefail
render=$1
reference=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scenes"
add() { cat >"$work/scenes/$1.in"; }

# The offsets (value - min + 1) along an axis of range `divisor` (max - min + 2) whose pixel,
# 500 * offset / divisor, is an exact half: 1000 * offset / divisor odd. At least 6 pixels apart,
# so that no disc hides another's.
halves() {
  local divisor=$1 k last=-12
  for ((k = 1; k < 1000; k += 2)); do
    if ((divisor * k % 1000 == 0 && k - last >= 12)); then
      echo $((divisor * k / 1000))
      last=$k
    fi
  done
}

# A scene whose x axis has range `x_divisor` and y axis `y_divisor`, with a point at each end of
# both and one at each half of each, paired up in order.
half_pixel_scene() {
  local x_divisor=$1 y_divisor=$2 i
  local x_min=0 y_min=0
  ((x_divisor - 2 <= 2147483647)) || x_min=-2147483648
  ((y_divisor - 2 <= 2147483647)) || y_min=-2147483648
  local xs=($((x_min)) $((x_min + x_divisor - 2))) ys=($((y_min)) $((y_min + y_divisor - 2)))
  for i in $(halves "$x_divisor"); do xs+=($((x_min + i - 1))); done
  for i in $(halves "$y_divisor"); do ys+=($((y_min + i - 1))); done
  local count=$((${#xs[@]} > ${#ys[@]} ? ${#xs[@]} : ${#ys[@]}))
  echo "$count 0 0 0"
  for ((i = 0; i < count; i++)); do echo "${xs[i]:-$x_min} ${ys[i]:-$y_min}"; done
}

# One pair of ranges per scene: 8 and 16, 24 and 32, ... 3000 and 3008.
for ((divisor = 8; divisor <= 3000; divisor += 16)); do
  half_pixel_scene "$divisor" $((divisor + 8)) | add "halves_$divisor"
done
half_pixel_scene 4294967296 4294967288 | add halves_widest
half_pixel_scene 2147483648 3000000000 | add halves_wide

# 400 points and 3000 segments from a fixed linear congruential sequence.
awk 'BEGIN {
  s = 1
  print 400, 3000, 0, 0
  for (i = 0; i < 400; i++) {
    s = (s * 1103515245 + 12345) % 2147483648; x = s % 10001 - 5000
    s = (s * 1103515245 + 12345) % 2147483648; print x, s % 30001
  }
  for (i = 0; i < 3000; i++) {
    s = (s * 1103515245 + 12345) % 2147483648; a = s % 400 + 1
    s = (s * 1103515245 + 12345) % 2147483648; print a, s % 400 + 1, 0
  }
}' | add many_segments
printf "2 1 0 0 \$7FFFFFFF -\$80000000 x1 0 1 2 0" | add hexadecimal_extremes
printf '2 0 0 0 1 1 x2G 3' | add bad_number
printf '1 0 0 0 7\x1a 7' | add ctrl_z
printf '50001 0 0 0' | add too_many_points
scenes=("$@" "$work"/scenes/*.in "$work/missing.in")

# The PPM bytes, or the exit status and standard error when there is no picture.
outcome() {
  local status=0
  "$1" "$2" "$3.ppm" 2>"$3.err" || status=$?
  if [ "$status" -eq 0 ]; then cat "$3.ppm"; else echo "status $status: $(cat "$3.err")"; fi
}

failures=0
for scene in "${scenes[@]}"; do
  outcome "$render" "$scene" "$work/ours" >"$work/ours.out"
  outcome "$reference" "$scene" "$work/theirs" >"$work/theirs.out"
  if ! cmp -s "$work/ours.out" "$work/theirs.out"; then
    byte=$(cmp "$work/ours.out" "$work/theirs.out" | sed 's/.* byte \([0-9]*\).*/\1/' || true)
    where="byte $byte"
    if [ "$byte" -gt 15 ] && [ "$(head -c 2 "$work/ours.out")" = P6 ]; then
      # after the 15-byte header
      where="pixel ($(((byte - 16) / 3 % 500)), $(((byte - 16) / 1500)))"
    fi
    echo "$(basename "$scene"): differs from the reference at $where" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures of ${#scenes[@]} scenes differ" >&2; exit 1; }
echo "${#scenes[@]} scenes drawn the same"
