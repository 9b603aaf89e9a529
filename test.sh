#!/usr/bin/env bash
# Installs what is missing, builds Orvane and runs every test. Exits non-zero on any failure.
#   ./test.sh            normal build in build/, then the sanitized build in build-asan/
#   ORVANE_TEST_SANITIZE=0 ./test.sh   skip the sanitized build
#   ORVANE_TEST_FUZZ_SECONDS=N         seconds per fuzz target in the fuzz smoke run
#                                      (default 30; 0 skips it)
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

if [ "${ORVANE_TEST_SANITIZE:-1}" != 0 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCHMARKS=OFF >/dev/null
  cmake --build build-asan -j"$jobs"
  # Speed-labelled tests run once, in the normal build.
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" --timeout 900 -LE slow)
fi

# A short run of every fuzz target on its committed corpus (clang, libFuzzer, ASan, UBSan).
fuzz_seconds="${ORVANE_TEST_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" != 0 ] && [ -x pdflib/fuzz/run_fuzz_smoke.sh ]; then
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON -DORVANE_BENCHMARKS=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs"
  pdflib/fuzz/run_fuzz_smoke.sh "$fuzz_seconds" build-fuzz
fi

