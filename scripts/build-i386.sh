#!/usr/bin/env bash
# Builds the 32-bit x86 edition in release mode in build-i386/ (installing what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --i386
cmake -S . -B build-i386 -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386-linux-gnu.cmake >/dev/null
cmake --build build-i386
