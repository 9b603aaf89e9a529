#!/usr/bin/env bash
# Times whole pages: a ghostscript-made document of 20 pages (text in standard fonts and a
# Type 3 font, strokes, fills, dashes, clips, axial and radial shadings) drawn at 96 dpi by orvane-pdf-render and by
# mutool draw, each over the whole page range in one process; then word boxes by
# orvane-pdf-render --words against pdftotext -bbox. Prints pages per second and the time
# ratios (goal: orvane / peer <= 1).
#   bench_page_range.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
tool="$build/bin/orvane-pdf-render"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
for program in mutool pdftotext gs bc; do
  command -v $program >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pages=20

cat > "$work/pages.ps" <<'PS'
%!PS
/T3 9 dict def T3 begin /FontType 3 def /FontMatrix [0.01 0 0 0.01 0 0] def /FontBBox [0 0 100 100] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
97 1 122 { Encoding exch dup 1 string dup 0 4 -1 roll put cvn put } for
/BuildChar { pop 70 0 0 0 60 80 setcachedevice 0 0 moveto 60 0 lineto 30 80 lineto closepath fill } def end
/Glyphs T3 definefont pop
/line (The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.) def
1 1 20 {
  pop
  /Helvetica findfont 11 scalefont setfont 0 1 11 { 14 mul 740 exch sub 50 exch moveto line show } for
  /Times-Roman findfont 11 scalefont setfont 0 1 11 { 14 mul 560 exch sub 50 exch moveto line show } for
  /Courier findfont 9 scalefont setfont 0 1 5 { 12 mul 380 exch sub 50 exch moveto line show } for
  /Glyphs findfont 12 scalefont setfont 0 1 3 { 16 mul 300 exch sub 50 exch moveto (type three glyphs drawn) show } for
  gsave 0.8 0.1 0.1 setrgbcolor 3 setlinewidth [6 3] 0 setdash 50 50 moveto 550 200 lineto 300 250 lineto stroke grestore
  gsave newpath 400 100 80 0 360 arc clip 0 0.5 0 setrgbcolor 300 0 200 200 rectfill grestore
  gsave 0.2 0.3 0.9 0.1 setcmykcolor 100 100 moveto 200 180 lineto 120 200 lineto closepath eofill grestore
  gsave 300 400 260 40 rectclip << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [300 0 560 0] /Extend [true true]
    /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0.2] /C1 [0.1 0.3 0.8] /N 1 >> >> shfill grestore
  gsave newpath 500 300 60 0 360 arc clip << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [485 315 5 500 300 60]
    /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.6 0 0.2] /N 1 >> >> shfill grestore
  showpage
} for
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o "$work/pages.pdf" "$work/pages.ps"

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
ours=$(seconds "$tool" "$work/pages.pdf" "1-$pages" 96 "$work/ours-%d.png")
theirs=$(seconds mutool draw -q -r 96 -o "$work/theirs-%d.png" "$work/pages.pdf" "1-$pages")
printf 'pictures at 96 dpi, %d pages\n' "$pages"
printf '  orvane-pdf-render  %.3f s  %.1f pages/s\n' "$ours" "$(echo "$pages / $ours" | bc -l)"
printf '  mutool draw        %.3f s  %.1f pages/s\n' "$theirs" "$(echo "$pages / $theirs" | bc -l)"
printf '  ratio (orvane / mutool): %.2f\n' "$(echo "$ours / $theirs" | bc -l)"

ours=$(seconds "$tool" --words "$work/pages.pdf" "1-$pages" "$work/ours-%d.txt")
theirs=$(seconds pdftotext -bbox "$work/pages.pdf" "$work/theirs.html")
printf 'word boxes, %d pages\n' "$pages"
printf '  orvane-pdf-render --words  %.3f s  %.1f pages/s\n' "$ours" "$(echo "$pages / $ours" | bc -l)"
printf '  pdftotext -bbox            %.3f s  %.1f pages/s\n' "$theirs" "$(echo "$pages / $theirs" | bc -l)"
printf '  ratio (orvane / pdftotext): %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
