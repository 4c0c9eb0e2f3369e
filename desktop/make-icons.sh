#!/usr/bin/env bash
# Draws the viewer's icon with nevrikplot-render: a line chart of four red nodes joined by thick
# blue segments (each node a cluster of points, each segment a bundle of parallel segments whose
# ends hide under the nodes), set on a white card; then scales it to the sizes a desktop menu
# and Windows use. The files it writes are kept in the repository: run it again after changing
# the scene.
# Usage: desktop/make-icons.sh [RENDERER [FOLDER]]   (defaults: build/default/render/
#        nevrikplot-render, desktop/icons): FOLDER/nevrikplot-SIZE.png and FOLDER/nevrikplot.ico
set -euo pipefail
cd "$(dirname "$0")/.."
render=${1:-build/default/render/nevrikplot-render}
out=${2:-desktop/icons}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
  split("60 440 180 190 310 320 440 60", xy, " ")  # the nodes, left to right
  nodes = 4; radius = 55; half_width = 14
  for (i = 1; i <= nodes; i++) { x[i] = xy[2 * i - 1]; y[i] = xy[2 * i] }
  for (dx = -half_width; dx <= half_width; dx++)
    for (dy = -half_width; dy <= half_width; dy++)
      if (dx * dx + dy * dy <= half_width * half_width) { k++; ox[k] = dx; oy[k] = dy }
  for (i = 1; i <= nodes; i++)
    for (j = 1; j <= k; j++) { n++; px[n] = x[i] + ox[j]; py[n] = y[i] + oy[j]; end[i, j] = n }
  for (i = 1; i < nodes; i++) for (j = 1; j <= k; j++) { m++; from[m] = end[i, j]; to[m] = end[i + 1, j] }
  r = radius - 2  # each point is a disc of its own
  for (i = 1; i <= nodes; i++)
    for (dx = -r; dx <= r; dx += 2)
      for (dy = -r; dy <= r; dy += 2)
        if (dx * dx + dy * dy <= r * r) { n++; px[n] = x[i] + dx; py[n] = y[i] + dy }
  print n, m, 0, 0
  for (i = 1; i <= n; i++) print px[i], py[i]
  for (j = 1; j <= m; j++) print from[j], to[j], 0
}' >"$work/icon.in"
"$render" "$work/icon.in" "$work/chart.png"
convert -size 500x500 xc:none -fill white -stroke '#505050' -strokewidth 14 \
  -draw 'roundrectangle 7,7,492,492,60,60' \( "$work/chart.png" -resize 400x400 \) \
  -gravity center -composite "$work/icon.png"

mkdir -p "$out"
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  convert "$work/icon.png" -resize "${size}x${size}" -strip "PNG32:$out/nevrikplot-$size.png"
done

# The Windows icon: the sizes Windows picks from, each stored as its PNG (as Windows Vista and
# later read them): a header, one 16-byte entry per image, then the images.
little_endian() {  # VALUE BYTES
  for ((i = 0; i < $2; i++)); do
    printf %b "\\x$(printf %02x $(( ($1 >> 8 * i) & 255 )))"
  done
}
ico_sizes=(16 24 32 48 256)
{
  little_endian 0 2; little_endian 1 2; little_endian ${#ico_sizes[@]} 2  # an icon, its count
  offset=$(( 6 + 16 * ${#ico_sizes[@]} ))
  for size in "${ico_sizes[@]}"; do
    bytes=$(stat -c %s "$out/nevrikplot-$size.png")
    little_endian $(( size % 256 )) 1; little_endian $(( size % 256 )) 1  # 0 stands for 256
    little_endian 0 2; little_endian 1 2; little_endian 32 2  # no palette; 1 plane, 32 bits
    little_endian "$bytes" 4; little_endian "$offset" 4
    offset=$(( offset + bytes ))
  done
  for size in "${ico_sizes[@]}"; do cat "$out/nevrikplot-$size.png"; done
} >"$out/nevrikplot.ico"
echo "icons written to $out"
