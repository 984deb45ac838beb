#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-test/, and runs every test. Needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELORANE_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build-test
cd build-test
ctest --output-on-failure -j"$(nproc)"
cd ..
# Bounded fuzzing of the CSV layer and the importers (clang's libFuzzer).
if [ -x scripts/fuzz.sh ]; then
  ./scripts/fuzz.sh
fi
