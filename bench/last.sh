#!/usr/bin/env bash
# `last` side by side with its peers on two generated inputs: medians of REPEAT runs (default 7)
# and their ratios to the I/O floor (a user-space copy of the same input and output bytes with
# dd) and to the tuned iostream loop; then the peak memory of `last` by input size.
# Usage: bench/last.sh [--big]   (--big adds the 400 MB and single-line 1 GB memory runs)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench

repeat=${REPEAT:-7}
big=false
[ "${1:-}" = --big ] && big=true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target last last_iostream last_charconv last_make_input >/dev/null
last=$build/filter/last
iostream=$build/bench/last_iostream
charconv=$build/bench/last_charconv
make_input=$build/bench/last_make_input

mkdir "$work/a" "$work/b"
"$make_input" 5000000 1000000 line >"$work/a/tobrex.in"
"$make_input" 2000000 4611686018427387904 blank >"$work/b/tobrex.in"

# Seconds taken by a command, run in the current directory with a fresh tobrex.out; earlier
# runs' dirty pages are flushed first so that no run pays for another's writeback.
seconds() {
  rm -f tobrex.out copy.in copy.out
  sync
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) 1000000" | awk '{ printf "%.4f", $1 / $2 }'
}
floor() {
  dd if=tobrex.in of=copy.in bs=1M status=none
  dd if=tobrex.out.keep of=copy.out bs=1M status=none
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "nproc $(nproc); $repeat runs each, medians in seconds"
for input in a b; do
  cd "$work/$input"
  "$last" && mv tobrex.out tobrex.out.keep
  "$iostream" && cmp -s tobrex.out tobrex.out.keep || echo "iostream output differs on ($input)"
  peers=(last iostream charconv floor)
  [ $input = a ] && peers+=(awk)
  declare -A times=()
  for ((run = 0; run < repeat; run++)); do
    for peer in "${peers[@]}"; do
      case $peer in
        last) t=$(seconds "$last") ;;
        iostream) t=$(seconds "$iostream") ;;
        charconv) t=$(seconds "$charconv") ;;
        awk) t=$(seconds sh -c "awk '{s+=\$1; print s}' tobrex.in >tobrex.out") ;;
        floor) t=$(seconds floor) ;;
      esac
      times[$peer]+="$t "
    done
  done
  size=$(stat -c %s tobrex.in)
  out_size=$(stat -c %s tobrex.out.keep)
  echo
  echo "($input) $((size / 1000000)) MB in, $((out_size / 1000000)) MB out"
  declare -A med=()
  for peer in "${peers[@]}"; do med[$peer]=$(echo "${times[$peer]}" | tr ' ' '\n' | grep . | median); done
  for peer in "${peers[@]}"; do
    awk -v name="$peer" -v t="${med[$peer]}" -v f="${med[floor]}" -v s="${med[iostream]}" \
      'BEGIN { printf "  %-9s %7.4f s  %5.2f x floor  %5.2f x faster than iostream\n", name, t, t / f, s / t }'
  done
  unset times med
done

# Peak resident memory of `last`, its output thrown away.
peak_kib() {
  (cd "$1" && ln -sf /dev/null tobrex.out && /usr/bin/time -f %M "$last" 2>&1 >/dev/null | tail -n 1)
}
echo
echo "peak memory of last:"
echo "  $(stat -c %s "$work/a/tobrex.in" | awk '{ printf "%d MB", $1 / 1e6 }') input (a): $(peak_kib "$work/a") KiB"
if $big; then
  mkdir "$work/big" "$work/line"
  for _ in $(seq 11); do cat "$work/a/tobrex.in"; done >"$work/big/tobrex.in"
  echo "  $(stat -c %s "$work/big/tobrex.in" | awk '{ printf "%d MB", $1 / 1e6 }') input: $(peak_kib "$work/big") KiB"
  rm "$work/big/tobrex.in"
  (yes 1234567 | tr '\n' ' ' | head -c 1000000000 || true) >"$work/line/tobrex.in"
  echo "  1000 MB single line: $(peak_kib "$work/line") KiB"
fi
