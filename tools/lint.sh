#!/usr/bin/env bash
# Checks that every C++ source is formatted by the repository's .clang-format and that every shell
# script is shellcheck-clean; names each file that is not, with what is wrong in it.
# Usage: tools/lint.sh   (clang-format -i FILE formats a file in place)
set -euo pipefail
cd "$(dirname "$0")/.."

# The repository's own files: not the build folders, nor git's.
files() { find . \( -path ./build -o -path ./out -o -path ./.git \) -prune -o -type f "$@" -print | sort; }
mapfile -t cxx < <(files \( -name '*.cc' -o -name '*.h' \))
mapfile -t scripts < <(files -name '*.sh'; echo ./.ci/run)

status=0
unformatted=()
for file in "${cxx[@]}"; do
  clang-format --dry-run -Werror "$file" 2>/dev/null || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  clang-format --dry-run "${unformatted[@]}" 2>&1 | grep -F 'warning:' |
    sed 's/ \[-Wclang-format-violations\]//'
  echo "Not formatted (clang-format -i FILE fixes it): ${unformatted[*]}" >&2
  status=1
fi

if ! findings=$(shellcheck -f gcc "${scripts[@]}"); then
  echo "$findings"
  echo "shellcheck findings in: $(cut -d: -f1 <<<"$findings" | sort -u | tr '\n' ' ')" >&2
  status=1
fi

# The parts' layers: a core file includes only the core (and no window toolkit); a window layer
# file only the window layer and the core.
misplaced=()
includes_only() {  # FOLDER ALLOWED_FOLDER...: each quoted include must be a file of one of them
  local folder=$1 file name dir found
  shift
  for file in "$folder"/*.cc "$folder"/*.h; do
    while read -r name; do
      found=false
      for dir in "$@"; do [ -f "$dir/$name" ] && found=true; done
      $found || misplaced+=("$file includes \"$name\"")
    done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
    if grep -q '^#include <FL/' "$file" && [ "$folder" = core ]; then
      misplaced+=("$file includes FLTK")
    fi
  done
}
includes_only core core
includes_only forms forms core
if [ ${#misplaced[@]} -gt 0 ]; then
  printf '%s\n' "${misplaced[@]}"
  echo "Includes across the layers (the core includes only itself; forms only itself and the" \
       "core)" >&2
  status=1
fi

[ "$status" -eq 0 ] && echo "${#cxx[@]} C++ files formatted, ${#scripts[@]} shell scripts clean"
exit "$status"
