# shellcheck shell=bash
# What the benchmark scripts share, sourced from the repository's root.

# This folder, for scripts that leave the root.
bench_dir=$PWD/bench

# Sets `build` to the build tree to time, by its full path, and builds the targets named there:
# BUILD_DIR when set (a tree already configured, such as build/default), else the release preset,
# configured first.
bench_build() {
  build=${BUILD_DIR:-build/release}
  [ -n "${BUILD_DIR:-}" ] || cmake --preset release >/dev/null
  cmake --build "$build" --target "$@" >/dev/null
  build=$(realpath "$build")
}

# The median of the numbers on standard input, one a line.
median() { awk -v lines=1 -f "$bench_dir/stats.awk"; }
