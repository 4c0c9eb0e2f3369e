#!/usr/bin/env bash
# Runs every test: the format and lint check, the Windows cross build, the main job's build
# without the tests' packages, the unit, end-to-end (Xvfb, Wine), install and package tests, the
# arm64 cross build's tests under qemu-user (built portable) with its pictures compared with this
# build's, the suite under AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the code
# that runs threads under ThreadSanitizer, and each fuzz target for a bounded time (FUZZ_SECONDS,
# default 30; 0 leaves the fuzz step out). Exits non-zero on the first failure; at the end lists
# each test that was skipped, with its reason. On a machine that is not x86-64 the Windows and
# arm64 cross builds are left out.
# After the ordinary build's tests, the web build's page is tested in headless Chromium.
# With --quick, only the loop for a change: the default build and its unit and window tests
# (Wine's too, once a whole run has made build/windows), without the packages.
# Usage: tools/test.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
fuzz_seconds=${FUZZ_SECONDS:-30}
if ! [[ $fuzz_seconds =~ ^[0-9]+$ ]]; then
  echo "$0: FUZZ_SECONDS is a whole number of seconds (0 leaves the fuzz step out)," \
       "not '$fuzz_seconds'" >&2
  exit 2
fi
tools/deps.sh test

jobs=$(nproc)
x86_64=false
[ "$(dpkg --print-architecture)" = amd64 ] && x86_64=true
step() { printf '\n== %s (at %ds)\n' "$*" "$SECONDS"; }
# Runs a preset's tests and keeps their outcomes, whose skipped tests skipped_tests lists.
junit_files=()
run_tests() {
  local junit=$PWD/build/$1/Testing/junit.xml
  junit_files+=("$junit")
  ctest --preset "$1" -j "$jobs" --output-junit "$junit" "${@:2}"
}
skipped_tests() {
  step "Skipped here, each with its reason"
  python3 tools/skipped.py "${junit_files[@]}"
}

if $quick; then
  step "Quick loop: the default build, its unit and window tests"
  # Wine's tests join in where a whole run has built the Windows programs, built again here.
  windows_build=(-DNEVRIK_WINDOWS_BUILD=)
  if $x86_64 && [ -f build/windows/CMakeCache.txt ]; then
    cmake --build --preset windows
    windows_build=(-DNEVRIK_WINDOWS_BUILD="$PWD/build/windows")
  fi
  cmake --preset default -DBUILD_TESTING=ON -DNEVRIK_WERROR=ON "${windows_build[@]}" >/dev/null
  cmake --build --preset default
  run_tests default -E '^install[.]'
  skipped_tests
  step "Quick loop passed; the whole tools/test.sh comes before a submission"
  exit 0
fi

step "Format and lint"
tools/lint.sh

windows_build=()
if $x86_64; then
  step "Windows cross build"
  cmake --preset windows -DNEVRIK_WERROR=ON
  cmake --build --preset windows
  windows_build=(-DNEVRIK_WINDOWS_BUILD="$PWD/build/windows")
fi

step "The main job's build without the tests' packages"
# As tools/demo.sh configures and builds, with GoogleTest and Python hidden from CMake; then a
# plain configure.
main_only=$(mktemp -d)
trap 'rm -rf "$main_only"' EXIT
cmake --preset default -B "$main_only" -DBUILD_TESTING=OFF -DNEVRIK_WERROR=ON --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON >/dev/null
cmake --build "$main_only" --target last nevrikplot nevrikplot-render
# The plain CMake route on the same packages: optimised, the tests left out with a word.
plain=$(cmake -S . -B "$main_only/plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
grep -q 'GoogleTest not found: the tests are left out' <<<"$plain" ||
  { echo "a plain configure without GoogleTest does not leave the tests out" >&2; exit 1; }
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$main_only/plain/CMakeCache.txt" ||
  { echo "a plain configure is not a Release build" >&2; exit 1; }
rm -rf "$main_only"

step "Tests"
cmake --preset default -DBUILD_TESTING=ON -DNEVRIK_WERROR=ON "${windows_build[@]}"
cmake --build --preset default
run_tests default

step "Web build, its page in headless Chromium against this build's renderer"
cmake --preset web -DBUILD_TESTING=ON -DNEVRIK_WERROR=ON \
  -DNEVRIK_REFERENCE_RENDER="$PWD/build/default/render/nevrikplot-render"
cmake --build --preset web
run_tests web

if $x86_64; then
  step "arm64 cross build, portable, its tests under qemu-user"
  # Portable: standard C++ and the platform APIs alone, built by a second compiler for a second
  # architecture. Its renderer must draw every picture byte for byte as this machine's does.
  cmake --preset arm64 -DBUILD_TESTING=ON -DNEVRIK_WERROR=ON -DNEVRIK_PORTABLE=ON \
    -DNEVRIK_REFERENCE_RENDER="$PWD/build/default/render/nevrikplot-render"
  cmake --build --preset arm64
  run_tests arm64
fi

step "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize -DNEVRIK_WERROR=ON
cmake --build --preset sanitize
run_tests sanitize

step "The threads of last and of the drawing under ThreadSanitizer"
# The tsan presets build only last, the drawing and their tests, and run the tests that start
# threads: the differential and stop signal tests of last, the drawing in bands.
cmake --preset tsan -DNEVRIK_WERROR=ON
cmake --build --preset tsan
run_tests tsan

if [ "$fuzz_seconds" -eq 0 ]; then
  step "Fuzz targets: left out (FUZZ_SECONDS=0)"
else
  step "Fuzz targets, ${fuzz_seconds}s each, side by side"
  cmake --preset fuzz -DNEVRIK_WERROR=ON
  # Each line: a target's executable, a tab, the folder of its seeds and saved findings. Only the
  # targets are built: the tests in this build would never run.
  paths=() folders=()
  while IFS=$'\t' read -r target inputs; do
    paths+=("$target") folders+=("$inputs")
  done <build/fuzz/fuzz_targets
  targets=("${paths[@]##*/}")
  cmake --build --preset fuzz --target "${targets[@]}"
  runs=()
  for i in "${!paths[@]}"; do
    # New inputs go to the build's corpus; the repository's seeds and saved findings start it.
    corpus=build/fuzz/corpus/${targets[i]}
    mkdir -p "$corpus"
    "${paths[i]}" -max_total_time="$fuzz_seconds" -artifact_prefix="build/fuzz/${targets[i]}-" \
      "$corpus" "${folders[i]}/corpus" "${folders[i]}/findings" \
      >"build/fuzz/${targets[i]}.log" 2>&1 &
    runs+=($!)
  done
  failed=false
  for i in "${!runs[@]}"; do
    log=build/fuzz/${targets[i]}.log
    echo "-- ${targets[i]}"
    if wait "${runs[i]}"; then
      tail -n 1 "$log"
    else
      cat "$log"
      echo "${targets[i]} found a failure; the input is saved beside the log above. Once it is" \
           "fixed, keep the input in ${folders[i]}/findings so that the replay test runs it." >&2
      failed=true
    fi
  done
  if $failed; then exit 1; fi
fi

skipped_tests
step "All tests passed"
