#!/usr/bin/env bash
# Makes sure the Debian packages for a job are installed: installs what is missing when run as
# root, otherwise prints the exact install line and fails.
# Usage: tools/deps.sh main|test|bench
set -euo pipefail

main=(cmake ninja-build g++ libfltk1.3-dev libpng-dev zlib1g-dev xvfb xdotool x11-apps imagemagick)
case "${1:-}" in
  main) want=("${main[@]}") ;;
  test) want=("${main[@]}" libgtest-dev clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix
              wine wine64 python3 tesseract-ocr x11-utils lintian desktop-file-utils man-db openbox
              wmctrl x11-xkb-utils) ;;
  bench) want=("${main[@]}" gnuplot-nox time) ;;
  *) echo "usage: $0 main|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. As root, install them with:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$line
