#!/usr/bin/env bash
# Runs every test: the format and lint check, the Windows cross build, the main job's build without the tests' packages, the
# unit, end-to-end (Xvfb, Wine), install and package tests, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, and each fuzz target for a bounded time (FUZZ_SECONDS, default
# 30). Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test

fuzz_seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "Format and lint"
tools/lint.sh

step "Windows cross build"
cmake --preset windows -DNEVRIK_WERROR=ON
cmake --build --preset windows

step "The main job's build without the tests' packages"
# As tools/demo.sh configures and builds, with GoogleTest and Python hidden from CMake.
main_only=$(mktemp -d)
trap 'rm -rf "$main_only"' EXIT
cmake --preset default -B "$main_only" -DBUILD_TESTING=OFF -DNEVRIK_WERROR=ON --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON >/dev/null
cmake --build "$main_only" --target last nevrikplot nevrikplot-render
rm -rf "$main_only"

step "Tests"
cmake --preset default -DBUILD_TESTING=ON -DNEVRIK_WERROR=ON \
  -DNEVRIK_WINDOWS_BUILD="$PWD/build/windows"
cmake --build --preset default
ctest --preset default -j "$jobs"

step "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize -DNEVRIK_WERROR=ON
cmake --build --preset sanitize
ctest --preset sanitize -j "$jobs"

step "Fuzz targets, ${fuzz_seconds}s each"
cmake --preset fuzz -DNEVRIK_WERROR=ON
cmake --build --preset fuzz
for target in $(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort); do
  name=$(basename "$target")
  # New inputs go to the build's corpus; the repository's seeds and saved findings start it.
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  inputs=$(find tests -type d -name "$name")
  log=build/fuzz/$name.log
  echo "-- $name"
  if ! "$target" -max_total_time="$fuzz_seconds" -artifact_prefix=build/fuzz/ "$corpus" \
       "$inputs/corpus" "$inputs/findings" >"$log" 2>&1; then
    cat "$log"
    echo "$name found a failure; the input is saved beside the log above. Once it is fixed, keep" \
         "the input in $inputs/findings so that the replay test runs it." >&2
    exit 1
  fi
  tail -n 1 "$log"
done

step "All tests passed"
