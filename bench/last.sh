#!/usr/bin/env bash
# `last` side by side with its peers on two generated inputs. Every round runs each peer once, in
# an order that rotates from round to round; REPEAT rounds (default 11). For each peer: the
# median time and its middle half, and, over the rounds, the medians of its ratio to the I/O
# floor (a user-space copy of the same input and output bytes with dd) and of the tuned
# iostream loop's time to its own, taken within the same round so that a slow spell of the
# machine falls on both sides. Then the peak memory of `last` by input size. The peers: `last`,
# the same on its portable path, the tuned iostream loop, std::from_chars/to_chars, awk on (a),
# and, with BEFORE set to the path of another build's `last`, that one as "before".
# BUILD_DIR names an already configured build tree (default: the release preset, configured).
# Usage: [BEFORE=path/to/last] bench/last.sh [--big]   (--big adds the 400 MB and 1 GB runs)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench
. bench/common.sh

repeat=${REPEAT:-11}
big=false
[ "${1:-}" = --big ] && big=true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_build last last_portable last_iostream last_charconv last_make_input
last=$build/filter/last
portable=$build/filter/last_portable
before=${BEFORE:+$(realpath "$BEFORE")}
iostream=$build/bench/last_iostream
charconv=$build/bench/last_charconv
make_input=$build/bench/last_make_input

mkdir "$work/a" "$work/b"
"$make_input" 5000000 1000000 line >"$work/a/tobrex.in"
"$make_input" 2000000 4611686018427387904 blank >"$work/b/tobrex.in"

floor() {
  dd if=tobrex.in of=copy.in bs=1M status=none
  dd if=tobrex.out.keep of=copy.out bs=1M status=none
}
run_peer() {
  case $1 in
    last) "$last" ;;
    portable) "$portable" ;;
    before) "$before" ;;
    iostream) "$iostream" ;;
    charconv) "$charconv" ;;
    awk) awk '{ s += $1; print s }' tobrex.in >tobrex.out ;;
    floor) floor ;;
  esac
}
# Microseconds taken by one run of a peer, with a fresh tobrex.out; the dirty pages of earlier
# runs are flushed first so that no run pays for another's writeback. The clock is the shell's
# own, so no process is started around the run.
microseconds() {
  rm -f tobrex.out copy.in copy.out
  sync
  local start=$EPOCHREALTIME
  run_peer "$1" >/dev/null 2>&1 || { echo "bench/last.sh: $1 failed" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

echo "nproc $(nproc); $repeat rounds, peers in rotating order; times are medians [middle half]"
for input in a b; do
  cd "$work/$input"
  "$last" && mv tobrex.out tobrex.out.keep
  peers=(last portable)
  [ -n "$before" ] && peers+=(before)
  peers+=(iostream charconv floor)
  for peer in "${peers[@]}"; do
    [ "$peer" = floor ] || { run_peer "$peer" && cmp -s tobrex.out tobrex.out.keep; } ||
      echo "$peer output differs on ($input)"
  done
  [ $input = a ] && peers+=(awk)
  samples=$work/samples.$input
  for ((round = 0; round < repeat; round++)); do
    for ((i = 0; i < ${#peers[@]}; i++)); do
      peer=${peers[(i + round) % ${#peers[@]}]}
      us=$(microseconds "$peer")  # a failed peer ends the benchmark here
      echo "$round $peer $us"
    done
  done >"$samples"
  echo
  echo "($input) $(($(stat -c %s tobrex.in) / 1000000)) MB in, $(($(stat -c %s tobrex.out.keep) / 1000000)) MB out"
  awk -v order="${peers[*]}" -f "$bench_dir/stats.awk" -f "$bench_dir/last_summary.awk" \
    "$samples"
done

# Peak resident memory of `last`, its output thrown away.
peak_kib() {
  (cd "$1" && ln -sf /dev/null tobrex.out && /usr/bin/time -f %M "$last" 2>&1 >/dev/null | tail -n 1)
}
echo
echo "peak memory of last (target: under 8192 KiB, whatever the input):"
for input in a b; do
  echo "  $(stat -c %s "$work/$input/tobrex.in" | awk '{ printf "%d MB", $1 / 1e6 }') input ($input): $(peak_kib "$work/$input") KiB"
done
if $big; then
  mkdir "$work/big" "$work/line"
  for _ in $(seq 11); do cat "$work/a/tobrex.in"; done >"$work/big/tobrex.in"
  echo "  $(stat -c %s "$work/big/tobrex.in" | awk '{ printf "%d MB", $1 / 1e6 }') input: $(peak_kib "$work/big") KiB"
  rm "$work/big/tobrex.in"
  (yes 1234567 | tr '\n' ' ' | head -c 1000000000 || true) >"$work/line/tobrex.in"
  echo "  1000 MB single line: $(peak_kib "$work/line") KiB"
fi
