#!/usr/bin/env bash
# render_scene as others rely on it: a one-point scene gives a 500x500 binary PPM with the point's
# disc; a missing scene file gives its message on stderr, exit code 1 and no picture.
set -euo pipefail
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '1 0 0 0 7 7' >"$work/one.in"
"$render" "$work/one.in" "$work/one.ppm"
header=$'P6\n500 500\n255\n'
[ "$(head -c ${#header} "$work/one.ppm")" = "${header%$'\n'}" ] || { echo "bad header"; exit 1; }
[ "$(stat -c %s "$work/one.ppm")" -eq $(( ${#header} + 500 * 500 * 3 )) ] || { echo "bad size"; exit 1; }
rgb() { od -An -tx1 -j $(( ${#header} + ($2 * 500 + $1) * 3 )) -N3 "$work/one.ppm" | tr -d ' '; }
# The disc of the point at (250, 250): columns and rows 248 to 251 without the corners.
for pixel in "249 248 ff0000" "248 249 ff0000" "251 251 ffffff" "248 248 ffffff" "0 0 ffffff"; do
  set -- $pixel
  [ "$(rgb "$1" "$2")" = "$3" ] || { echo "pixel $1,$2 is $(rgb "$1" "$2"), not $3"; exit 1; }
done

status=0
"$render" "$work/missing.in" "$work/missing.ppm" 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] || { echo "exit code $status for a missing file"; exit 1; }
[ "$(cat "$work/stderr")" = "File not found" ] || { echo "message: $(cat "$work/stderr")"; exit 1; }
[ ! -e "$work/missing.ppm" ] || { echo "a picture was written for a missing file"; exit 1; }
echo "render_scene ok"
