#!/usr/bin/env bash
# Time from the PDF window's OpenDocument to its first page picture shown, on the 1,000-page
# benchmark document, offscreen, beside pdftoppm drawing page 1 at 96 dots per inch.
#   bench_pdf_window.sh <build dir> [runs]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/make_bench_pages.sh" "$work/bench.pdf"
mkdir -p "$work/registry"
for ((i = 1; i <= runs; i++)); do
  # A fresh registry each run: no recent view, the document opens at page 1 and 100 %.
  rm -rf "$work/registry"/*
  ORVANE_REGISTRY_DIR="$work/registry" ORVANE_SPEECH_AUDIO=none ORVANE_REPORT_SHOWN=1 \
    QT_QPA_PLATFORM=offscreen "$build/bin/orvane" "$work/bench.pdf" 2>"$work/err" &
  pid=$!
  # The program keeps running: it is ended once it reported, or after 20 s.
  for ((t = 0; t < 400; t++)); do
    grep -q "pdf first page shown" "$work/err" && break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  shown=$(sed -n 's/^orvane: pdf first page shown after \([0-9]*\) ms$/\1/p' "$work/err" | head -1)
  start=$(date +%s%N)
  pdftoppm -r 96 -f 1 -l 1 -png "$work/bench.pdf" "$work/page" >/dev/null
  peer=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "run $i: orvane first page shown ${shown:-none} ms; pdftoppm -r 96 page 1 ${peer} ms"
done
