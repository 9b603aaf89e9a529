#!/usr/bin/env bash
# Times one render of a blank Letter page at 300 dpi to PNG by orvane-pdf-render and by
# pdftoppm, side by side, and prints the time ratio (goal: orvane / pdftoppm <= 1).
#   bench_page_render.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
tool="$build/bin/orvane-pdf-render"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
for program in pdftoppm gs bc; do
  command -v $program >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A blank Letter page, written by ghostscript.
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sPAPERSIZE=letter -o "$work/blank.pdf" -c showpage

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
ours=$(seconds "$tool" "$work/blank.pdf" 1 300 "$work/ours.png")
theirs=$(seconds pdftoppm -r 300 -png -singlefile "$work/blank.pdf" "$work/theirs")
printf 'orvane-pdf-render  %.3f s  %s\n' "$ours" "$(file -b "$work/ours.png" | cut -d, -f2)"
printf 'pdftoppm           %.3f s  %s\n' "$theirs" "$(file -b "$work/theirs.png" | cut -d, -f2)"
printf 'ratio (orvane / pdftoppm): %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
