#!/usr/bin/env bash
# Installs what is missing, builds Orvane and runs every test. Exits non-zero on any failure.
#   ./test.sh            normal build in build/, then the sanitized build in build-asan/
#   ORVANE_TEST_SANITIZE=0 ./test.sh   skip the sanitized build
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
