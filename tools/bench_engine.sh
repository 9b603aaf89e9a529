#!/usr/bin/env bash
# Times the engine library and the API object on a 1,000-page file written by ghostscript,
# classic and rewritten by qpdf with object streams and a cross-reference stream, side by side
# in one run: load + count + page 1 against `qpdf --show-npages`, p2 of page 1 at 96 dpi as
# JPEG against `pdftoppm -r 96 -jpeg` of that page (goal: ratio <= 1), p3 with word boxes
# against `pdftotext -bbox` of that page; then the PDF window's first page (goal: < 300 ms),
# the resident size over 10,000 p2/p3 calls and that of a loaded document beside its file.
#   bench_engine.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/pdfengine_engine_bench"
[ -x "$bench" ] || { echo "missing $bench (configure with -DORVANE_BENCHMARKS=ON)" >&2; exit 2; }
for program in gs qpdf pdftoppm pdftotext bc; do
  command -v $program >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$here/make_bench_pages.sh" "$work/classic.pdf"
qpdf --object-streams=generate "$work/classic.pdf" "$work/xref-stream.pdf"

# Milliseconds of one run of a command (the best of three).
ms() {
  local best="" start end took
  for _ in 1 2 3; do
    start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
    took=$(echo "($end - $start) * 1000" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}

for form in classic xref-stream; do
  file="$work/$form.pdf"
  echo "== $form: $(qpdf --show-npages "$file") pages, $(stat -c %s "$file") bytes"
  ORVANE_BENCH_PDF="$file" "$bench" --benchmark_filter='^BM_(LoadCount|P2|P3|Window|ResidentOver)' \
    --benchmark_format=console --benchmark_counters_tabular=true | tee "$work/ours.txt"
  # A fresh process, so that memory freed by the runs above does not hide the document's own.
  ORVANE_BENCH_PDF="$file" "$bench" --benchmark_filter='^BM_LoadedDocumentResident' \
    --benchmark_format=console --benchmark_counters_tabular=true
  load=$(awk '/^BM_LoadCountFirstPage/ {print $2}' "$work/ours.txt")
  p2=$(awk '/^BM_P2Page1Jpeg96/ {print $2}' "$work/ours.txt")
  p3=$(awk '/^BM_P3Page1WordBoxes/ {print $2}' "$work/ours.txt")
  npages=$(ms qpdf --show-npages "$file")
  toppm=$(ms pdftoppm -r 96 -jpeg -f 1 -l 1 "$file" "$work/page")
  bbox=$(ms pdftotext -bbox -f 1 -l 1 "$file" "$work/page.html")
  printf 'load + count + page 1   %8.2f ms   qpdf --show-npages      %8.2f ms (process)\n' "$load" "$npages"
  printf 'p2 page 1, 96 dpi JPEG  %8.2f ms   pdftoppm -r 96 -jpeg    %8.2f ms (process)  ratio %.2f\n' \
    "$p2" "$toppm" "$(echo "$p2 / $toppm" | bc -l)"
  printf 'p3 page 1, word boxes   %8.2f ms   pdftotext -bbox         %8.2f ms (process)  ratio %.2f\n' \
    "$p3" "$bbox" "$(echo "$p3 / $bbox" | bc -l)"
done
