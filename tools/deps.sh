#!/usr/bin/env bash
# Makes sure the Debian packages for a job are installed: installs what is missing when run as
# root, otherwise prints the exact commands and fails. Only what the job needs: no recommended
# packages (they would bring systemd, and qemu-user-binfmt, which makes qemu the machine's
# handler of every foreign program), so each package a job uses is named here. On x86-64 the
# tests also need the arm64 cross build's libraries, which means adding arm64 to dpkg's
# architectures: from then on apt also lists and updates arm64 packages on this machine.
# Usage: tools/deps.sh main|test|bench
set -euo pipefail

# fluid: FLTK's CMake package checks that it is there. dbus-x11: Chromium's GTK wants a D-Bus
# session bus, and apt's first choice of one (dbus-user-session) would bring systemd.
main=(cmake ninja-build g++ libfltk1.3-dev fluid libpng-dev zlib1g-dev xvfb xdotool x11-apps
      imagemagick)
case "${1:-}" in
  main) want=("${main[@]}") ;;
  test) want=("${main[@]}" libgtest-dev clang libclang-rt-14-dev python3 tesseract-ocr x11-utils
              lintian desktop-file-utils appstream man-db openbox icewm wmctrl x11-xkb-utils
              clang-format shellcheck mount emscripten node-acorn chromium dbus-x11) ;;
  bench) want=("${main[@]}" gnuplot-nox time) ;;
  *) echo "usage: $0 main|test|bench" >&2; exit 2 ;;
esac
# On x86-64 the tests also cross-build for Windows, run under Wine, and for arm64, run under
# qemu-user.
if [ "$1" = test ] && [ "$(dpkg --print-architecture)" = amd64 ]; then
  want+=(g++-mingw-w64-x86-64-posix wine wine64
         g++-aarch64-linux-gnu qemu-user libfltk1.3-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64
         libgtest-dev:arm64)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

add_arm64=false
if [[ " ${missing[*]}" == *:arm64* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  add_arm64=true
fi
install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. As root, install them with:" >&2
  if $add_arm64; then
    echo "  dpkg --add-architecture arm64   # apt then also lists arm64 packages" >&2
  fi
  echo "  apt-get update && ${install[*]}" >&2
  exit 1
fi
if $add_arm64; then
  echo "Adding arm64 to dpkg's architectures for the arm64 cross build's libraries" \
       "(dpkg --add-architecture arm64): apt will also list and update arm64 packages here."
  dpkg --add-architecture arm64
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
"${install[@]}"
