#!/usr/bin/env bash
# nevrikplot-render on a full disk: a small tmpfs in a private mount namespace, its old picture
# reached through a link from outside, and a filler that takes the rest. The failed write leaves
# every file as it was; with room, the picture lands. Ends with 77, and says why, where no tmpfs
# can be mounted so.
# Usage: render_full_disk.sh RENDERER
set -euo pipefail
render=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a tmpfs in a private mount namespace takes root"
  exit 77
fi
if ! refusal=$(unshare -m true 2>&1); then
  echo "skipped: no private mount namespace here (unshare -m: $refusal)"
  exit 77
fi
# shellcheck source=tests/render/script_kit.sh
. "$(dirname "$0")/script_kit.sh"
printf '1 0 0 0 7 7' >one.in
"$render" one.in one.ppm
export render work
export -f fail files
unshare -m bash -euo pipefail <<'FULL'
cd "$work"
mkdir small
mount -t tmpfs -o size=1m tmpfs small
printf 'old picture' >small/old.ppm
ln -s small/old.ppm link.ppm
ln -s small/old.png link.png
head -c 2M /dev/zero >small/filler 2>/dev/null || true
filler=$(md5sum <small/filler)
for output in link.ppm link.png; do
  status=0
  "$render" one.in "$output" 2>stderr || status=$?
  [ "$status" -eq 1 ] || fail "$output on a full disk: exit code $status"
  [ "$(cat stderr)" = "nevrikplot-render: cannot write $output: No space left on device" ] ||
    fail "$output on a full disk: $(cat stderr)"
done
{ [ "$(readlink link.ppm)" = small/old.ppm ] && [ "$(readlink link.png)" = small/old.png ]; } ||
  fail "a link changed"
[ "$(cat small/old.ppm)" = 'old picture' ] || fail "the old picture changed"
[ "$(md5sum <small/filler)" = "$filler" ] || fail "the filler changed"
[ "$(files small)" = "small/filler small/old.ppm " ] || fail "files left: $(files small)"
rm small/filler
"$render" one.in link.ppm
"$render" one.in link.png
[ "$(readlink link.ppm)" = small/old.ppm ] || fail "the link was replaced"
cmp -s small/old.ppm one.ppm || fail "the new picture did not land"
cmp -s small/old.png <("$render" one.in -) || fail "the new PNG did not land"
[ "$(files small)" = "small/old.png small/old.ppm " ] || fail "files left: $(files small)"
FULL
echo "nevrikplot-render on a full disk ok"
