#!/usr/bin/env bash
# Installs what is missing, builds in release mode in build/, and starts the program.
# Arguments are passed on (a database path, scale=..., csv=...).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
exec ./build/bin/velorane "$@"
