#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only the missing ones.
set -euo pipefail
pkgs=(qt6-base-dev qt6-translations-l10n libsdl2-dev libsqlite3-dev libgtest-dev
      libbenchmark-dev cmake g++ ninja-build xvfb xauth fonts-liberation sqlite3
      clang-14 libclang-rt-14-dev imagemagick xdotool)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
