#!/usr/bin/env bash
# nevrikplot-render as scripts rely on it: a one-point scene gives a 500x500 binary PPM with the
# point's disc, and the same picture as PNG; bad arguments give the usage line and exit code 2;
# a bad scene gives the viewer's message, exit code 1 and no picture.
set -euo pipefail
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

printf '1 0 0 0 7 7' >"$work/one.in"
"$render" "$work/one.in" "$work/one.ppm"
header=$'P6\n500 500\n255\n'
[ "$(head -c ${#header} "$work/one.ppm")" = "${header%$'\n'}" ] || fail "bad header"
[ "$(stat -c %s "$work/one.ppm")" -eq $(( ${#header} + 500 * 500 * 3 )) ] || fail "bad size"
rgb() { od -An -tx1 -j $(( ${#header} + ($2 * 500 + $1) * 3 )) -N3 "$work/one.ppm" | tr -d ' '; }
# The disc of the point at (250, 250): columns and rows 248 to 251 without the corners.
for pixel in "249 248 ff0000" "248 249 ff0000" "251 251 ffffff" "248 248 ffffff" "0 0 ffffff"; do
  # shellcheck disable=SC2086  # split on blanks on purpose
  set -- $pixel
  [ "$(rgb "$1" "$2")" = "$3" ] || fail "pixel $1,$2 is $(rgb "$1" "$2"), not $3"
done

# The PNG holds the same pixels (decoded by ImageMagick, not by us).
"$render" "$work/one.in" "$work/one.png"
[ "$(head -c 8 "$work/one.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "not a PNG"
convert "$work/one.png" -depth 8 "$work/decoded.ppm"
cmp -s "$work/one.ppm" "$work/decoded.ppm" || fail "the PNG's pixels differ from the PPM's"

# Exit code, standard error, arguments: 2 for the usage line, 1 for a failure with no picture.
printf '2 0 0 0 1 1 x2G 3' >"$work/bad.in"
mkdir "$work/folder" "$work/folder.png"
usage="usage: nevrikplot-render SCENE_FILE OUT.png|OUT.ppm"
before=$(ls "$work")
while IFS=';' read -r code message args; do
  status=0
  # shellcheck disable=SC2086  # the arguments are split on blanks on purpose
  (cd "$work" && "$render" $args) 2>"$work/stderr" || status=$?
  [ "$status" -eq "$code" ] || fail "$args: exit code $status, not $code"
  [ "$(cat "$work/stderr")" = "$message" ] || fail "$args: message $(cat "$work/stderr")"
done <<CASES
2;$usage;
2;$usage;one.in
2;$usage;one.in out.ppm extra
2;$usage;one.in out.jpg
2;$usage;one.in png
1;File not found.;missing.in out.ppm
1;Invalid numeric input.;bad.in out.png
1;File access denied.;folder out.ppm
1;nevrikplot-render: cannot write no/out.ppm: No such file or directory;one.in no/out.ppm
1;nevrikplot-render: cannot write folder.png: Is a directory;one.in folder.png
CASES
rm "$work/stderr"
[ "$(ls "$work")" = "$before" ] || fail "a failed run left a file: $(ls "$work")"
echo "nevrikplot-render ok"
