#!/usr/bin/env bash
# Times a large one-bit scan page (4600 x 5500 pixels, CCITT G4, written by
# make_peer_fixtures.py) drawn at 72 dpi by orvane-pdf-render, mutool and pdftoppm, the tools
# taking turns, and prints each tool's best elapsed time and peak memory of three runs
# (goal: orvane within 1.5 times mutool's time and memory). The same page is drawn once more
# as a stencil mask.
#   bench_scan_page.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
tool="$build/bin/orvane-pdf-render"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
for program in mutool pdftoppm pamtotiff img2pdf /usr/bin/time; do
  command -v $program >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_peer_fixtures.py" "$work" >/dev/null 2>&1
# The same image as a stencil: "/ImageMask true" in place of the colour space, padded so that
# every offset of the file stays.
/usr/bin/python3 - "$work/one-bit-scan.pdf" "$work/stencil-scan.pdf" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
old = b"/ColorSpace /DeviceGray"
assert data.count(old) == 1
open(sys.argv[2], "wb").write(data.replace(old, b"/ImageMask true".ljust(len(old))))
EOF

measure() {  # name command... : prints "seconds kilobytes"
  /usr/bin/time -f "%e %M" -o "$work/time" "${@:2}" >/dev/null 2>&1
  cat "$work/time"
}
for page in one-bit-scan stencil-scan; do
  pdf="$work/$page.pdf"
  declare -A best_time=() best_memory=()
  for round in 1 2 3; do
    for t in orvane mutool pdftoppm; do
      case $t in
        orvane) read -r s k < <(measure $t "$tool" "$pdf" 1 72 "$work/ours.png") ;;
        mutool) read -r s k < <(measure $t mutool draw -q -r 72 -o "$work/mutool.png" "$pdf" 1) ;;
        pdftoppm) read -r s k < <(measure $t pdftoppm -r 72 -png -singlefile "$pdf" "$work/pdftoppm") ;;
      esac
      if [ -z "${best_time[$t]:-}" ] || awk "BEGIN{exit !($s < ${best_time[$t]})}"; then best_time[$t]=$s; fi
      if [ -z "${best_memory[$t]:-}" ] || [ "$k" -lt "${best_memory[$t]}" ]; then best_memory[$t]=$k; fi
    done
  done
  echo "$page at 72 dpi, best of 3:"
  for t in orvane mutool pdftoppm; do
    printf '  %-9s %6.2f s  %7d KB\n' "$t" "${best_time[$t]}" "${best_memory[$t]}"
  done
  printf '  orvane / mutool: time %.2f, memory %.2f\n' \
    "$(awk "BEGIN{print ${best_time[orvane]} / ${best_time[mutool]}}")" \
    "$(awk "BEGIN{print ${best_memory[orvane]} / ${best_memory[mutool]}}")"
  unset best_time best_memory
done
