#!/usr/bin/env bash
# Times whole documents drawn at 96 dpi into PNG files by orvane-pdf-render and by mutool draw,
# the two tools alternating, best of three runs each, and prints a table: wall seconds, CPU
# seconds (user + system) and peak memory of each, and ours ÷ mutool (goal: at most 1.0 for
# time, 1.5 for memory). On a busy machine the CPU column is the steadier one.
#
#   pdf-speed-vs-mutool.sh [--build DIR] [--runs N] [--debian-docs] [--luatex-docs] [--scans]
#                          [--one-bit] [--lossless] [--impress] [file.pdf[:first-last] ...]
#
# --debian-docs fetches the R manuals (r-doc-pdf) and the gnuplot manual (gnuplot-doc) with
# apt-get download into a temporary folder and times R-intro, the gnuplot manual and pages 1-200
# of the R reference manual. --luatex-docs fetches texlive's LuaTeX and science documentation
# (texlive-luatex, texlive-science-doc) and times three manuals that LuaTeX wrote with OpenType
# fonts, every text face a CID-keyed CFF font (Latin Modern, 10 to 38 fonts a file, no
# pictures): lualatex-math (16 pages), derivative (34) and lwc-zpravodaj (28). --scans times the
# scanned documents that make_scan_documents.py writes: 8 pages of 300 dpi JPEG scans, 3
# photographs, and a book of 40 CCITT pages, each drawing a shared picture three times.
# --one-bit times one-bit Flate pictures that make_peer_fixtures.py writes: a page holding a
# 4450 x 5948 Indexed picture of music drawn at a tenth of its size, and a page of under 700
# bytes holding an 8192 x 8192 gray picture of a few bytes of data. --lossless times one-page
# lossless scans of an A4 page at 300 dpi that make_scan_documents.py --lossless writes: 8-bit
# gray and RGB from PNG files by img2pdf, and one-bit Flate, CCITT and JBIG2 pictures.
# --impress times a slide that LibreOffice Impress writes (soffice): a gradient background under
# shapes whose opacity runs in gradients, which it writes as JPEG pictures at 300 dpi with soft
# masks. Without any file a text document made by groff is timed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build"
runs=3
debian=0
luatex=0
scans=0
onebit=0
lossless=0
impress=0
inputs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --debian-docs) debian=1; shift ;;
    --luatex-docs) luatex=1; shift ;;
    --scans) scans=1; shift ;;
    --one-bit) onebit=1; shift ;;
    --lossless) lossless=1; shift ;;
    --impress) impress=1; shift ;;
    *) inputs+=("$1"); shift ;;
  esac
done
tool="$build/bin/orvane-pdf-render"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
for program in mutool pdfinfo; do
  command -v $program >/dev/null || { echo "$program is not installed (apt-get install mupdf-tools poppler-utils)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ "$debian" = 1 ]; then
  (cd "$work" && apt-get download r-doc-pdf gnuplot-doc >/dev/null 2>&1) || { echo "apt-get download failed" >&2; exit 2; }
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/docs"; done
  manual="$(dirname "$(find "$work/docs" -name R-intro.pdf -type f | head -1)")"
  inputs+=("$manual/R-intro.pdf" "$(find "$work/docs" -name gnuplot.pdf -type f | head -1)" "$manual/refman.pdf:1-200")
fi
if [ "$luatex" = 1 ]; then
  mkdir -p "$work/tex"
  (cd "$work/tex" && apt-get download texlive-luatex texlive-science-doc >/dev/null 2>&1) ||
    { echo "apt-get download failed" >&2; exit 2; }
  for deb in "$work"/tex/*.deb; do dpkg-deb -x "$deb" "$work/texdocs"; done
  for name in lualatex-math.pdf derivative.pdf lwc-zpravodaj.pdf; do
    found="$(find "$work/texdocs" -name "$name" -type f | head -1)"
    [ -n "$found" ] || { echo "no $name in the texlive documentation" >&2; exit 2; }
    inputs+=("$found")
  done
fi
if [ "$scans" = 1 ]; then
  /usr/bin/python3 "$here/make_scan_documents.py" "$work" || { echo "make_scan_documents.py failed" >&2; exit 2; }
  inputs+=("$work/jpeg-scan.pdf" "$work/photo.pdf" "$work/ccitt-book.pdf")
fi
if [ "$lossless" = 1 ]; then
  /usr/bin/python3 "$here/make_scan_documents.py" --lossless "$work" || { echo "make_scan_documents.py failed" >&2; exit 2; }
  for kind in gray rgb bilevel ccitt jbig2; do inputs+=("$work/$kind-scan.pdf"); done
fi
if [ "$impress" = 1 ]; then
  command -v soffice >/dev/null || { echo "soffice is not installed (apt-get install libreoffice-impress)" >&2; exit 2; }
  cat > "$work/gradients.fodp" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles>
  <draw:gradient draw:name="g1" draw:style="linear" draw:start-color="#1e4d8c" draw:end-color="#f2a33a" draw:angle="300" draw:border="0%"/>
  <draw:gradient draw:name="g2" draw:style="radial" draw:cx="50%" draw:cy="50%" draw:start-color="#ffffff" draw:end-color="#2a7f3f" draw:border="10%"/>
  <draw:opacity draw:name="t1" draw:style="linear" draw:start="100%" draw:end="0%" draw:angle="900"/>
  <draw:opacity draw:name="t2" draw:style="radial" draw:cx="50%" draw:cy="50%" draw:start="0%" draw:end="90%"/>
  <draw:opacity draw:name="t3" draw:style="axial" draw:start="20%" draw:end="80%" draw:angle="450"/>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:fill="gradient" draw:fill-gradient-name="g1"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="gradient" draw:fill-gradient-name="g2" draw:opacity-name="t1"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#c0392b" draw:opacity-name="t2"/></style:style>
  <style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="gradient" draw:fill-gradient-name="g1" draw:opacity-name="t3"/></style:style>
  <style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#ffffff" draw:opacity-name="t1"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body>
  <office:presentation>
   <draw:page draw:name="p1" draw:style-name="dp1" draw:master-page-name="Default">
    <draw:rect draw:style-name="gr4" svg:x="0cm" svg:y="0cm" svg:width="28cm" svg:height="4cm"/>
    <draw:rect draw:style-name="gr1" svg:x="1cm" svg:y="2cm" svg:width="12cm" svg:height="8cm"><text:p>Gradient veil</text:p></draw:rect>
    <draw:ellipse draw:style-name="gr2" svg:x="12cm" svg:y="3cm" svg:width="10cm" svg:height="10cm"/>
    <draw:rect draw:style-name="gr3" svg:x="5cm" svg:y="9cm" svg:width="20cm" svg:height="5cm"/>
    <draw:frame svg:x="2cm" svg:y="11cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Transparent gradients over a gradient background, a second line of text.</text:p></draw:text-box></draw:frame>
   </draw:page>
  </office:presentation>
 </office:body>
</office:document>
XML
  (cd "$work" && HOME="$work" timeout 300 soffice --headless --convert-to pdf gradients.fodp >/dev/null 2>&1) &&
    [ -f "$work/gradients.pdf" ] || { echo "soffice could not convert the slide" >&2; exit 2; }
  inputs+=("$work/gradients.pdf")
fi
if [ "$onebit" = 1 ]; then
  /usr/bin/python3 - "$here" "$work" <<'PY' || { echo "make_peer_fixtures.py failed" >&2; exit 2; }
import os, sys, zlib
sys.path.insert(0, sys.argv[1])
import make_peer_fixtures
work = sys.argv[2]
make_peer_fixtures.one_bit_indexed_picture(os.path.join(work, "one-bit-indexed.pdf"))
picture = make_peer_fixtures.stream(b"/Type /XObject /Subtype /Image /Width 8192 /Height 8192 /BitsPerComponent 1"
                                    b" /ColorSpace /DeviceGray /Filter /FlateDecode", zlib.compress(bytes(16)))
make_peer_fixtures.write_pdf(os.path.join(work, "short-one-bit.pdf"), b"/Resources << /XObject << /I 5 0 R >> >>",
                             b"q 612 0 0 792 0 0 cm /I Do Q", [(5, picture)])
PY
  inputs+=("$work/one-bit-indexed.pdf" "$work/short-one-bit.pdf")
fi
if [ ${#inputs[@]} -eq 0 ]; then
  command -v groff >/dev/null || { echo "groff is not installed (apt-get install groff)" >&2; exit 2; }
  {
    echo ".TL"; echo "Timing text"; echo ".PP"
    for section in $(seq 1 60); do
      echo ".NH"; echo "Section $section"
      for paragraph in 1 2 3 4 5; do
        echo ".PP"
        echo "The quick brown fox jumps over the lazy dog; \\fIpack my box with five dozen liquor jugs\\fP."
        echo "Sphinx of black quartz, judge my vow: \\fBhow vexingly quick daft zebras jump\\fP, 0123456789."
        echo "Waltz, bad nymph, for quick jigs vex; \\f(CWglib jocks quiz nymph to vex dwarf\\fP."
      done
    done
  } | groff -Tpdf -ms > "$work/groff.pdf"
  inputs+=("$work/groff.pdf")
fi

# measure <out-folder> <command...>: "wall cpu kilobytes" of one run; the pictures are removed.
measure() {
  local out="$1"; shift
  mkdir -p "$out"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  rm -rf "$out"
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time"
}
best() { sort -g | head -1; }

printf '%-28s %6s | %8s %8s %8s | %8s %8s %8s | %6s %6s %6s\n' document pages "ours s" "cpu s" "MB" \
  "mutool s" "cpu s" "MB" "wall÷" "cpu÷" "mem÷"
for input in "${inputs[@]}"; do
  file="${input%%:*}"
  [ -f "$file" ] || { echo "missing $file" >&2; exit 2; }
  if [ "$input" != "$file" ]; then range="${input#*:}"; else range="1-$(pdfinfo "$file" | awk '/^Pages:/ { print $2 }')"; fi
  pages=$(( ${range#*-} - ${range%-*} + 1 ))
  : > "$work/ours"
  : > "$work/theirs"
  for run in $(seq 1 "$runs"); do
    measure "$work/o" "$tool" "$file" "$range" 96 "$work/o/p-%d.png" >> "$work/ours"
    measure "$work/m" mutool draw -q -r 96 -o "$work/m/p-%d.png" "$file" "$range" >> "$work/theirs"
  done
  ow=$(awk '{print $1}' "$work/ours" | best); oc=$(awk '{print $2}' "$work/ours" | best)
  om=$(awk '{print $3}' "$work/ours" | best)
  tw=$(awk '{print $1}' "$work/theirs" | best); tc=$(awk '{print $2}' "$work/theirs" | best)
  tm=$(awk '{print $3}' "$work/theirs" | best)
  awk -v name="$(basename "$input")" -v pages="$pages" -v ow="$ow" -v oc="$oc" -v om="$om" -v tw="$tw" -v tc="$tc" \
      -v tm="$tm" 'BEGIN { printf "%-28s %6d | %8.2f %8.2f %8.1f | %8.2f %8.2f %8.1f | %6.2f %6.2f %6.2f\n",
        name, pages, ow, oc, om / 1024, tw, tc, tm / 1024, ow / tw, oc / tc, om / tm }'
done
