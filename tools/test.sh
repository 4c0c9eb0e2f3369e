#!/usr/bin/env bash
# Runs every test: the Windows cross build, the unit and end-to-end tests (Xvfb, Wine), the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a bounded
# time (FUZZ_SECONDS, default 30). Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test

fuzz_seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "Windows cross build"
cmake --preset windows -DNEVRIK_WERROR=ON
cmake --build --preset windows

step "Tests"
cmake --preset default -DNEVRIK_WERROR=ON -DNEVRIK_WINDOWS_BUILD="$PWD/build/windows"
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
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  log=build/fuzz/$name.log
  echo "-- $name"
  if ! "$target" -max_total_time="$fuzz_seconds" -artifact_prefix=build/fuzz/ "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "$name found a failure; the input is saved beside the log above" >&2
    exit 1
  fi
  tail -n 1 "$log"
done

step "All tests passed"
