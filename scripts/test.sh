#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-test/ and runs every test; then builds the 32-bit x86 edition (release, build-i386/) and
# runs every test on it too. Needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --i386
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELORANE_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build-test
(cd build-test && ctest --output-on-failure -j"$(nproc)")
# Bounded fuzzing of the CSV layer and the importers (clang's libFuzzer).
if [ -x scripts/fuzz.sh ]; then
  ./scripts/fuzz.sh
fi
# The 32-bit x86 edition, its tests run through the user-mode emulator where the kernel needs it.
./scripts/build-i386.sh
(cd build-i386 && ctest --output-on-failure -j"$(nproc)")
