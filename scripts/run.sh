#!/usr/bin/env bash
# Installs what is missing, builds in release mode in build/, and starts the program.
# Arguments are passed on (a database path, scale=..., csv=...).
#   --i386 first: builds and starts the 32-bit x86 edition instead (build-i386/), through the
#   user-mode emulator where this kernel cannot run 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--i386" ]; then
  shift
  ./scripts/build-i386.sh
  if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    exec ./build-i386/bin/velorane "$@"
  fi
  exec qemu-i386 -L / ./build-i386/bin/velorane "$@"
fi
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
exec ./build/bin/velorane "$@"
