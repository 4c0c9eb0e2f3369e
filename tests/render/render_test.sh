#!/usr/bin/env bash
# nevrikplot-render as scripts rely on it: the picture (a one-point scene's disc in a binary PPM;
# the sample as PNG, decoded by ImageMagick to the same pixels), the command line (--help,
# --version, --, unknown options, wrong arguments, exit codes and messages), `-` for standard
# input and output, and the output file: replaced whole or not at all, through symbolic links,
# under a file size limit. render_full_disk.sh tries a full disk.
# Usage: render_test.sh RENDERER VERSION
set -euo pipefail
render=$(realpath "$1")
version=$2
sample=$(realpath "$(dirname "$0")/../../examples/sample.in")
# shellcheck source=tests/render/script_kit.sh
. "$(dirname "$0")/script_kit.sh"

printf '1 0 0 0 7 7' >one.in
"$render" one.in one.ppm
header=$'P6\n500 500\n255\n'
[ "$(head -c ${#header} one.ppm)" = "${header%$'\n'}" ] || fail "bad header"
[ "$(stat -c %s one.ppm)" -eq $(( ${#header} + 500 * 500 * 3 )) ] || fail "bad size"
rgb() { od -An -tx1 -j $(( ${#header} + ($2 * 500 + $1) * 3 )) -N3 one.ppm | tr -d ' '; }
# The disc of the point at (250, 250): columns and rows 248 to 251 without the corners.
for pixel in "249 248 ff0000" "248 249 ff0000" "251 251 ffffff" "248 248 ffffff" "0 0 ffffff"; do
  read -r x y color <<<"$pixel"
  [ "$(rgb "$x" "$y")" = "$color" ] || fail "pixel $x,$y is $(rgb "$x" "$y"), not $color"
done

# The PNG holds the same pixels as the PPM (decoded by ImageMagick, not by us).
same_pixels() { cmp -s <(convert "$1" -depth 8 ppm:-) <(convert "$2" -depth 8 ppm:-); }
"$render" "$sample" sample.png
"$render" "$sample" sample.ppm
[ "$(head -c 8 sample.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "not a PNG"
same_pixels sample.png sample.ppm || fail "the PNG's pixels differ from the PPM's"

# Exit code, standard output and standard error of each command line.
usage=$'usage: nevrikplot-render [--] SCENE_FILE OUTPUT\n       nevrikplot-render --help | --version'
unrecognized() { printf "nevrikplot-render: unrecognized option '%s'\nTry 'nevrikplot-render --help' for more information." "$1"; }
printf '2 0 0 0 1 1 x2G 3' >bad.in
mkdir folder folder.png
expect() {  # CODE STDOUT STDERR ARGUMENT...
  local code=$1 out=$2 err=$3 status=0
  shift 3
  "$render" "$@" >stdout 2>stderr </dev/null || status=$?
  [ "$status" -eq "$code" ] || fail "$*: exit code $status, not $code"
  [ "$(cat stdout)" = "$out" ] || fail "$*: standard output $(cat stdout)"
  [ "$(cat stderr)" = "$err" ] || fail "$*: standard error $(cat stderr)"
}
before=$(files .)
expect 0 "nevrikplot-render $version" "" --version
expect 2 "" "$usage"
expect 2 "" "$usage" one.in
expect 2 "" "$usage" one.in out.ppm extra
expect 2 "" "$usage" one.in out.jpg
expect 2 "" "$usage" one.in png
expect 2 "" "$usage" --help extra
expect 2 "" "$usage" --version --help
expect 2 "" "$(unrecognized -x)" -x one.in out.ppm
expect 2 "" "$(unrecognized --frobnicate)" one.in out.ppm --frobnicate
expect 2 "" "$(unrecognized -h)" -h
expect 2 "" "$usage" -- --help
expect 1 "" "File not found." -- -x.in out.ppm
expect 1 "" "File not found." missing.in out.ppm
expect 1 "" "Invalid numeric input." bad.in out.png
expect 1 "" "File access denied." folder out.ppm
expect 1 "" "nevrikplot-render: cannot write no/out.ppm: No such file or directory" one.in no/out.ppm
expect 1 "" "nevrikplot-render: cannot write folder.png: Is a directory" one.in folder.png
rm stdout stderr
[ "$(files .)" = "$before" ] || fail "a failed run left a file: $(files .)"
"$render" --help >stdout
{ [ "$(head -n 2 stdout)" = "$usage" ] && grep -q 'standard input' stdout; } || fail "--help: $(cat stdout)"
# After --, a name may begin with -.
cp one.in ./-dash.in
"$render" -- -dash.in -dash.ppm
cmp -s ./-dash.ppm one.ppm || fail "-- -dash.in -dash.ppm gives another picture"
rm ./-dash.in ./-dash.ppm
# What cannot be written is an error, the answer to --help and --version too.
for option in --help --version; do
  status=0
  "$render" "$option" >/dev/full 2>stderr || status=$?
  { [ "$status" -eq 1 ] &&
    [ "$(cat stderr)" = "nevrikplot-render: cannot write standard output: No space left on device" ]; } ||
    fail "$option to a full standard output: $status $(cat stderr)"
done
status=0
"$render" one.in - >/dev/full 2>stderr || status=$?
{ [ "$status" -eq 1 ] &&
  [ "$(cat stderr)" = "nevrikplot-render: cannot write standard output: No space left on device" ]; } ||
  fail "a full standard output: $status $(cat stderr)"

# A file size limit (the shell's ulimit -f, in KiB) fails the write like a full disk, and leaves
# the old picture and no new file.
printf 'old picture' >limited.ppm
before=$(files .)
status=0
message=$( (ulimit -f 100 && "$render" "$sample" limited.ppm) 2>&1) || status=$?
{ [ "$status" -eq 1 ] &&
  [ "$message" = "nevrikplot-render: cannot write limited.ppm: File too large" ]; } ||
  fail "a file size limit: $status $message"
[ "$(cat limited.ppm)" = 'old picture' ] || fail "a file size limit changed the old picture"
[ "$(files .)" = "$before" ] || fail "a file size limit left: $(files .)"
rm limited.ppm

# `-`: the scene from standard input (a pipe that delivers it in pieces, a redirected file), the
# PNG to standard output; a directory as standard input cannot be read.
(printf '1 0 '; sleep 0.2; printf '0 0 7 7') | "$render" - piped.ppm
cmp -s piped.ppm one.ppm || fail "a scene from a pipe gives another picture"
"$render" - stdin.png <"$sample"
"$render" "$sample" - | cat >stdout.png
{ cmp -s stdin.png sample.png && cmp -s stdout.png sample.png; } || fail "- gives another picture"
status=0
"$render" - out.png <bad.in 2>stderr || status=$?
{ [ "$status" -eq 1 ] && [ "$(cat stderr)" = "Invalid numeric input." ]; } ||
  fail "a bad scene from standard input: $status $(cat stderr)"
status=0
"$render" - out.png <. 2>stderr || status=$?
{ [ "$status" -eq 1 ] && [ "$(cat stderr)" = "Cannot read standard input: Is a directory." ]; } ||
  fail "a directory as standard input: $status $(cat stderr)"
[ ! -e out.png ] || fail "a failed run wrote out.png"
# A terminal as standard output is refused before anything is drawn.
status=0
script -qec "'$render' one.in -" /dev/null >terminal || status=$?
refusal="nevrikplot-render: standard output is a terminal; redirect it to a file or a pipe"
{ [ "$status" -eq 2 ] && [ "$(tr -d '\r' <terminal)" = "$refusal" ]; } ||
  fail "a terminal as standard output: $status $(cat terminal)"

# The output file is replaced, not rewritten: through a relative link from another folder the
# link stays and the file it names gets the new picture and keeps its permissions; a dangling
# link gets its file; a FIFO is written in place. No temporary file stays behind.
mkdir pictures links
printf 'old picture' >pictures/old.png
chmod 600 pictures/old.png
ln -s ../pictures/old.png links/old.png
ln -s ../pictures/new.png links/new.png
"$render" "$sample" links/old.png
"$render" "$sample" links/new.png
[ "$(readlink links/old.png)" = ../pictures/old.png ] || fail "the link was replaced"
{ cmp -s pictures/old.png sample.png && cmp -s pictures/new.png sample.png; } ||
  fail "the files behind the links do not hold the picture"
[ "$(stat -c %a pictures/old.png)" = 600 ] || fail "old.png lost its permissions"
[ "$(stat -c %a pictures/new.png)" = "$(printf '%o' $(( 0666 & ~$(umask) )))" ] ||
  fail "new.png has permissions $(stat -c %a pictures/new.png)"
[ "$(files pictures links)" = "links/new.png links/old.png pictures/new.png pictures/old.png " ] ||
  fail "files left: $(files pictures links)"
mkfifo fifo.png
timeout 10 cat fifo.png >fifo.out &
"$render" "$sample" fifo.png
wait $! || fail "nothing came through the FIFO"
{ [ -p fifo.png ] && cmp -s fifo.out sample.png; } || fail "the FIFO was not written in place"

echo "nevrikplot-render ok"
