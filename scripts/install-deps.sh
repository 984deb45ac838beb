#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only the missing ones.
#   --i386: also what the 32-bit x86 edition needs (the i386 architecture of multiarch, its
#           libraries, the 32-bit compiler and, where the kernel cannot run 32-bit programs,
#           the user-mode emulator).
set -euo pipefail
pkgs=(qt6-base-dev qt6-translations-l10n libsdl2-dev libsqlite3-dev libgtest-dev
      libbenchmark-dev cmake g++ ninja-build xvfb xauth fonts-liberation sqlite3
      clang-14 libclang-rt-14-dev imagemagick xdotool libx11-dev)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ "${1:-}" = "--i386" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    $SUDO apt-get update -qq
  fi
  pkgs+=(g++-multilib qemu-user qt6-base-dev:i386 libsdl2-dev:i386 libsqlite3-dev:i386
         libgtest-dev:i386 libbenchmark-dev:i386 libx11-dev:i386)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
