#!/usr/bin/env bash
# Bounded fuzzing of the CSV layer, of each resource importer and of the table CSV import with clang's libFuzzer, in
# build-fuzz/. Each target first runs the regression inputs (binary garbage, a lone quote, a
# 1 MB line, UTF-16 without its mark), then fuzzes for VELORANE_FUZZ_SECONDS (default 20)
# seconds from the shipped reference files and the seeds of fuzz/seeds. A crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++-14 >/dev/null 2>&1 || ! command -v clang-14 >/dev/null 2>&1; then
  echo "fuzz: clang-14 / clang++-14 not found; fuzzing skipped (install clang-14 libclang-rt-14-dev)."
  exit 0
fi

seconds="${VELORANE_FUZZ_SECONDS:-20}"
build="${VELORANE_FUZZ_BUILD:-build-fuzz}"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELORANE_FUZZ=ON -DVELORANE_SANITIZE=OFF >/dev/null
cmake --build "$build" --target fuzz_targets

regressions="$build/fuzz-regressions"
artifacts="$build/fuzz-artifacts"
mkdir -p "$regressions" "$artifacts"
head -c 65536 /dev/urandom > "$regressions/garbage.bin"
printf '"' > "$regressions/lone_quote.csv"
printf 'Film;Temps\n"' > "$regressions/lone_quote_after_header.csv"
{ printf 'Film;Dilution;ISO;Temps;Temp\n'; head -c 1048576 /dev/zero | tr '\0' 'x'; printf ';1+9;400;6:30;20\n'; } \
  > "$regressions/one_megabyte_line.csv"
{ printf 'Suite;Etape;Duree\n'; head -c 1048576 /dev/zero | tr '\0' ';'; printf '\n'; } \
  > "$regressions/one_megabyte_of_separators.csv"
printf 'F\0i\0l\0m\0;\0T\0e\0m\0p\0s\0\n\0H\0P\0\x35\0;\0\x36\0\n\0' > "$regressions/utf16_without_mark.csv"

# The importer targets write a small database and a file per input: memory is quicker than disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

status=0
for target in fuzz_csv_layer fuzz_devtimes_import fuzz_coefficients_import fuzz_suites_import \
    fuzz_table_csv_import; do
  binary="$build/bin/$target"
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target: regression inputs"
  if ! "$binary" -artifact_prefix="$artifacts/$target-" "$regressions"/* >"$build/$target-regressions.log" 2>&1; then
    echo "fuzz: $target FAILED on a regression input (see $build/$target-regressions.log)"
    status=1
    continue
  fi
  echo "fuzz: $target: ${seconds} s"
  if ! "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$corpus" resources/csv fuzz/seeds >"$build/$target.log" 2>&1; then
    echo "fuzz: $target FAILED (see $build/$target.log; crashing input in $artifacts)"
    tail -n 30 "$build/$target.log"
    status=1
    continue
  fi
  grep -E 'stat::number_of_executed_units' "$build/$target.log" | sed "s/^/fuzz: $target: /" || true
done
exit $status
