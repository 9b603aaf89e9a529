#!/usr/bin/env bash
# Installs what is missing, builds Orvane and runs every test. Exits non-zero on any failure.
#   ./test.sh            normal build in build/, then the sanitized build in build-asan/
#   ORVANE_TEST_SANITIZE=0 ./test.sh   skip the sanitized build
#   ORVANE_TEST_FUZZ_SECONDS=N         seconds per fuzz target in the fuzz smoke run
#                                      (default 10; 0 skips it)
# At its end it prints the wall time and the processor time (user and system, all
# processors) of each stage.
set -euo pipefail
cd "$(dirname "$0")"

# The processor seconds the finished commands of this script have used so far, from the
# shell's own count ("times", whose second line is its children's user and system time).
times_file="$(mktemp)"
# Sets cpu to that count, in whole seconds; "times" runs in this shell, not a subshell.
read_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub(/s$/, "", p[2]); n += p[1] * 60 + p[2] }
                      printf "%d\n", n }' "$times_file")
}

stages=()
stage_started=$SECONDS
stage_cpu=0
# Closes the stage that ran since the last call, under the given name.
stage_done() {
  local cpu
  read_cpu
  stages+=("$(printf '%-28s %5d s %6d CPU-s' "$1" $((SECONDS - stage_started)) $((cpu - stage_cpu)))")
  stage_started=$SECONDS
  stage_cpu=$cpu
}
report_stages() {
  local status=$?
  echo "== wall and processor time per stage"
  local line
  for line in "${stages[@]}"; do echo "   $line"; done
  local cpu
  read_cpu
  printf '   %-28s %5d s %6d CPU-s\n' "total" "$SECONDS" "$cpu"
  rm -f "$times_file"
  [ "$status" = 0 ] || echo "== failed in the stage after the last one listed"
}
trap report_stages EXIT

tools/install-deps.sh
stage_done "install packages"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
stage_done "build"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)
stage_done "tests"

if [ "${ORVANE_TEST_SANITIZE:-1}" != 0 ]; then
  # Speed-labelled tests run once, in the normal build: their programs are not built here. A
  # unit test file runs in one process here: a sanitized program takes long to start.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCHMARKS=OFF \
        -DORVANE_SLOW_TESTS=OFF -DORVANE_UNIT_TESTS_PER_FILE=ON >/dev/null
  # The build lists each test program's tests by running it: no leak check at its end.
  ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan -j"$jobs"
  stage_done "sanitized build"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" --timeout 900 -LE slow)
  stage_done "sanitized tests"
fi

# A short run of every fuzz target on its committed corpus (clang, libFuzzer, ASan, UBSan):
# 10 s a target, one target per processor at a time. Longer runs are made by hand.
fuzz_seconds="${ORVANE_TEST_FUZZ_SECONDS:-10}"
if [ "$fuzz_seconds" != 0 ] && [ -x pdflib/fuzz/run_fuzz_smoke.sh ]; then
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON -DORVANE_BENCHMARKS=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs"
  stage_done "fuzz build"
  pdflib/fuzz/run_fuzz_smoke.sh "$fuzz_seconds" build-fuzz
  stage_done "fuzz smoke (${fuzz_seconds} s a target)"
fi
