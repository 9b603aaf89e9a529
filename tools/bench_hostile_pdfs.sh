#!/usr/bin/env bash
# Peak memory and time of orvane-pdf-render, of its word boxes and of orvane-pdf-pages (the PDF
# window's own page work) on pages whose content decodes to far more than the file holds,
# beside mutool draw on the same files, in one run (goal: render peak under 64 MB, time at
# most 1.5 x mutool's). Last, pictures whose decoding once cost far more than they draw, ours
# and mutool's medians side by side.
#   bench_hostile_pdfs.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
for tool in orvane-pdf-render orvane-pdf-pages; do
  [ -x "$build/bin/$tool" ] || { echo "missing $build/bin/$tool" >&2; exit 2; }
done
command -v mutool >/dev/null || { echo "mutool is not installed" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_hostile_pdfs.py" flate "$work/flate.pdf" 1024
python3 "$here/make_hostile_pdfs.py" lzw "$work/lzw.pdf" 240

# "<seconds> s <peak KiB> KiB" of one run of the command.
measure() {
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" "$@" >/dev/null 2>&1 || true
  cat "$work/time"
}
for name in flate lzw; do
  file="$work/$name.pdf"
  echo "$name.pdf ($(stat -c %s "$file") bytes):"
  printf '  %-28s %s\n' "orvane-pdf-render 72 dpi" "$(measure "$build/bin/orvane-pdf-render" "$file" 1 72 "$work/o.png")"
  printf '  %-28s %s\n' "orvane-pdf-render --words" "$(measure "$build/bin/orvane-pdf-render" --words "$file" 1 "$work/o.txt")"
  printf '  %-28s %s\n' "orvane-pdf-pages 96 dpi" "$(measure "$build/bin/orvane-pdf-pages" "$file" 96)"
  printf '  %-28s %s\n' "mutool draw 72 dpi" "$(measure mutool draw -q -r 72 -o "$work/m.png" "$file" 1)"
done

# Ten JBIG2 images whose text region claims millions of symbol instances in a few hundred
# bytes (goal: the page in well under a second), when the build has the fixture writer.
if [ -x "$build/bin/write_jbig2_fixtures" ]; then
  "$build/bin/write_jbig2_fixtures" --repeated-symbol 16777216 "$work/instances.jb2"
  python3 "$here/make_hostile_pdfs.py" jbig2 "$work/jbig2.pdf" "$work/instances.jb2"
  echo "jbig2.pdf ($(stat -c %s "$work/jbig2.pdf") bytes):"
  printf '  %-28s %s\n' "orvane-pdf-render 72 dpi" "$(measure "$build/bin/orvane-pdf-render" "$work/jbig2.pdf" 1 72 "$work/o.png")"
  printf '  %-28s %s\n' "mutool draw 72 dpi" "$(measure mutool draw -q -r 72 -o "$work/m.png" "$work/jbig2.pdf" 1)"
fi

# 120 large fax pictures drawn small: each is kept decoded after its draw, within the page's
# image cache bound (goal: peak under 160 MB, faster than mutool).
python3 "$here/make_hostile_pdfs.py" fax "$work/fax.pdf" 120
echo "fax.pdf ($(stat -c %s "$work/fax.pdf") bytes):"
printf '  %-28s %s\n' "orvane-pdf-render 72 dpi" "$(measure "$build/bin/orvane-pdf-render" "$work/fax.pdf" 1 72 "$work/o.png")"
printf '  %-28s %s\n' "mutool draw 72 dpi" "$(measure mutool draw -q -r 72 -o "$work/m.png" "$work/fax.pdf" 1)"

# Pictures that once cost far more than they draw: an 8192 x 8192 RGB picture behind TIFF
# predictor 2, an 8192 x 1 picture with a 1 x 8192 soft mask and a 64 x 48 picture with an
# 8192 x 8192 one-bit soft mask, each drawn at 72 dpi (goal: within 3 x mutool's time, or
# 0.3 s, and 3 x its peak, or 64 MB). Times are medians of 5 runs taken in turn with mutool's
# by farm-bench when it is installed (else of one run each); peaks are time -v's largest
# resident size.
peak_mib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}'
}
median_seconds() {  # ours, then mutool's, of one page
  local file="$1"
  if command -v farm-bench >/dev/null; then
    farm-bench -n 5 --timeout 600 --vs "mutool draw -q -r 72 -o $work/m.png $file 1" -- \
      "$build/bin/orvane-pdf-render" "$file" 1 72 "$work/o.png" 2>&1 |
      awk '$1 == "A" && $2 == "wall" {a = $5} $1 == "B" && $2 == "wall" {b = $5} END {print a, b}'
  else
    local ours theirs
    ours=$(measure "$build/bin/orvane-pdf-render" "$file" 1 72 "$work/o.png" | awk '{print $1}')
    theirs=$(measure mutool draw -q -r 72 -o "$work/m.png" "$file" 1 | awk '{print $1}')
    echo "$ours $theirs"
  fi
}
python3 "$here/make_hostile_pdfs.py" predictor "$work/predictor.pdf"
python3 "$here/make_hostile_pdfs.py" crossed-mask "$work/crossed-mask.pdf"
python3 "$here/make_hostile_pdfs.py" large-mask "$work/large-mask.pdf"
printf '%-18s %10s %10s %7s %11s %11s %7s\n' "picture page" "ours s" "mutool s" "ratio" "ours MB" "mutool MB" "ratio"
for name in predictor crossed-mask large-mask; do
  file="$work/$name.pdf"
  read -r ours theirs <<<"$(median_seconds "$file")"
  ours_peak=$(peak_mib "$build/bin/orvane-pdf-render" "$file" 1 72 "$work/o.png")
  theirs_peak=$(peak_mib mutool draw -q -r 72 -o "$work/m.png" "$file" 1)
  printf '%-18s %10s %10s %7s %11s %11s %7s\n' "$name" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')" "$ours_peak" "$theirs_peak" \
    "$(awk -v a="$ours_peak" -v b="$theirs_peak" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
done
