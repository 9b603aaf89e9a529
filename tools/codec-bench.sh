#!/usr/bin/env bash
# Side-by-side timing of the PDF library's codecs and the reference tools on the same inputs,
# one run each (best of three for the tools), printed as ratios (ours / theirs):
#   G4 decode of an A4 page at 300 dpi      vs  pdfimages -png of that image in a PDF
#   JPEG 2000 decode                         vs  opj_decompress
#   JPEG encode at quality 75                vs  cjpeg -quality 75
#   PNG writing                              vs  pnmtopng
# Usage: tools/codec-bench.sh [build folder]   (default: build, configured with benchmarks on)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bin/pdflib_codecs_bench"
[ -x "$bench" ] || { echo "missing $bench (build with -DORVANE_BENCHMARKS=ON)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An A4 text page at 300 dpi, coded as Group 4, and the same image in a PDF.
"$root/tools/make-text-page.sh" "$work/page.pbm"
pamtotiff -g4 -rowsperstrip 100000 "$work/page.pbm" > "$work/page.tif"
/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import pdfwrite
pdfwrite.write(sys.argv[3], pdfwrite.tiff_strip(sys.argv[2]))' "$root/tools" "$work/page.tif" "$work/page.g4"
img2pdf -o "$work/page.pdf" "$work/page.tif"

# A 2000 x 1500 photo-like picture: smooth gradients with noise.
/usr/bin/python3 - "$work/photo.ppm" <<'PY'
import random, sys
w, h = 2000, 1500
random.seed(3)
rows = bytearray(b"P6\n%d %d\n255\n" % (w, h))
noise = bytes(random.randrange(24) for _ in range(w * 3 + 7))
for y in range(h):
    off = (y * 7) % 7
    rows += bytes(((x * 255 // w + noise[3 * x + off]) & 255 if c == 0 else
                   (y * 255 // h + noise[3 * x + c + off]) & 255 if c == 1 else
                   ((x + y) * 127 // (w + h) + noise[3 * x + 2 + off]) & 255)
                  for x in range(w) for c in range(3))
open(sys.argv[1], "wb").write(rows)
PY
opj_compress -i "$work/photo.ppm" -o "$work/photo.jp2" -r 20 >/dev/null

best_of_three() {  # seconds of the fastest of three runs of the command
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N); "$@" >/dev/null 2>&1; end=$(date +%s%N)
    local t=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
mkdir -p "$work/out"
t_pdfimages=$(best_of_three pdfimages -png "$work/page.pdf" "$work/out/p")
t_opj=$(best_of_three opj_decompress -i "$work/photo.jp2" -o "$work/out/photo.ppm")
t_cjpeg=$(best_of_three cjpeg -quality 75 -outfile "$work/out/photo.jpg" "$work/photo.ppm")
t_pnmtopng=$(best_of_three sh -c "pnmtopng '$work/photo.ppm' > '$work/out/photo.png'")

ORVANE_CODEC_BENCH_DIR="$work" "$bench" --benchmark_format=csv 2>/dev/null > "$work/ours.csv"
ours() { awk -F, -v name="\"$1\"" '$1 == name { printf "%d", $4 * 1000 }' "$work/ours.csv"; }  # ms -> us

printf "%-28s %12s %12s %8s\n" "case" "ours (us)" "tool (us)" "ratio"
row() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%-28s %12d %12d %8.2f\n", n, a, b, a / b }'; }
row "G4 page vs pdfimages -png" "$(ours BM_G4DecodePage)" "$t_pdfimages"
row "JPX decode vs opj_decompress" "$(ours BM_JPXDecode)" "$t_opj"
row "JPEG q75 vs cjpeg" "$(ours BM_JPEGEncodeQuality75)" "$t_cjpeg"
row "PNG write vs pnmtopng" "$(ours BM_PNGWrite)" "$t_pnmtopng"
