#!/usr/bin/env bash
# Runs each fuzz target of the PDF library for a while on a copy of its committed corpus and
# fails when a target finds a crash, a leak or a hang. Every folder corpus/<name> goes with the
# target fuzz_<name>; fuzz_parse_object and fuzz_decode must exist, others are run when built.
#   run_fuzz_smoke.sh [seconds per target] [build folder]
# The build folder is a configuration made with -DORVANE_FUZZ=ON (default: build-fuzz next to
# the sources). Targets run side by side, one per processor (ORVANE_FUZZ_JOBS sets how many).
# A file corpus/<name>.flags beside a corpus folder holds more libFuzzer options for its target.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-45}"
build="${2:-$here/../../build-fuzz}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

jobs="${ORVANE_FUZZ_JOBS:-$(nproc)}"

# One target on a copy of its corpus; its report goes to $work/<target>.out, and
# $work/<target>.failed marks a finding.
run_target() {
  local target="$1" binary="$2" corpus="$3"
  local flags=()
  [ -f "${corpus%/}.flags" ] && read -r -a flags <"${corpus%/}.flags"
  mkdir -p "$work/$target" "$work/artifacts-$target"
  cp "$corpus"* "$work/$target/"
  {
    echo "== fuzz_$target for ${seconds}s"
    if ! "$binary" "${flags[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$work/artifacts-$target/" "$work/$target" 2>"$work/$target.log"; then
      touch "$work/$target.failed"
      grep -A30 -E 'ERROR|Timeout|out-of-memory' "$work/$target.log" | head -60 || true
      ls -l "$work/artifacts-$target" || true
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|DONE' "$work/$target.log" || true
  } >"$work/$target.out" 2>&1
}

targets=()
for corpus in "$here"/corpus/*/ "$here"/../../app/pdf/fuzz/corpus/*/ "$here"/../../plugins/fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  binary="$build/bin/fuzz_$target"
  if [ ! -x "$binary" ]; then
    case "$target" in
      parse_object|decode)
        echo "missing $binary (configure with -DORVANE_FUZZ=ON and build it)" >&2
        exit 2 ;;
      *)
        echo "== fuzz_$target not built, skipped"
        continue ;;
    esac
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" "$binary" "$corpus" &
  targets+=("$target")
done
wait

status=0
for target in "${targets[@]}"; do
  cat "$work/$target.out"
  [ -e "$work/$target.failed" ] && status=1
done
exit $status
