#!/usr/bin/env bash
# Times the direct-access reader on a 1,000-page file written by ghostscript, side by side in
# one run: open + find page 1000 + close against `qpdf --show-npages`, and the plain text of
# every page (a link opened per page, as the engine library does) against one pdftotext run
# over the file (goal: ratio <= 1).
#   bench_pdf_text.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/pdflib_smart_access_bench"
[ -x "$bench" ] || { echo "missing $bench (configure with -DORVANE_BENCHMARKS=ON)" >&2; exit 2; }
for program in gs qpdf pdftotext bc; do
  command -v $program >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$here/make_bench_pages.sh" "$work/pages.pdf"

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
echo "file: $(qpdf --show-npages "$work/pages.pdf") pages, $(stat -c %s "$work/pages.pdf") bytes"
ORVANE_BENCH_PDF="$work/pages.pdf" "$bench" --benchmark_format=console --benchmark_counters_tabular=true | tee "$work/ours.txt"
npages=$(seconds qpdf --show-npages "$work/pages.pdf")
text=$(seconds pdftotext -q "$work/pages.pdf" "$work/pages.txt")
open_ms=$(awk '/BM_OpenFindLastPageClose/ {print $2}' "$work/ours.txt")
text_ms=$(awk '/BM_PlainTextOfEveryPage\// {print $2}' "$work/ours.txt")
one_link_ms=$(awk '/BM_PlainTextOfEveryPageOneLink/ {print $2}' "$work/ours.txt")
printf 'open + FindPage(1000) + close  %8.2f ms   qpdf --show-npages  %8.2f ms (process)\n' "$open_ms" "$(echo "$npages * 1000" | bc -l)"
printf 'plain text of every page       %8.2f ms   pdftotext           %8.2f ms (process)\n' "$text_ms" "$(echo "$text * 1000" | bc -l)"
printf '  the same through one link    %8.2f ms\n' "$one_link_ms"
printf 'ratio (ours / pdftotext): %.2f\n' "$(echo "$text_ms / ($text * 1000)" | bc -l)"
