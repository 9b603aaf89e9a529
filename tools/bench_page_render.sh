#!/usr/bin/env bash
# Times one render of a blank Letter page at 300 dpi to PNG by orvane-pdf-render and by
# pdftoppm, side by side, and prints the time ratio (goal: orvane / pdftoppm <= 1).
#   bench_page_render.sh [build folder]   (default: build next to the sources)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
tool="$build/bin/orvane-pdf-render"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
command -v pdftoppm >/dev/null || { echo "pdftoppm is not installed" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A blank page: catalog, page tree, one page with an empty content stream.
python3 - "$work/blank.pdf" <<'PY'
import sys
objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
           b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>",
           b"<< /Length 0 >>\nstream\n\nendstream"]
out = bytearray(b"%PDF-1.4\n")
offsets = []
for i, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for o in offsets:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
ours=$(seconds "$tool" "$work/blank.pdf" 1 300 "$work/ours.png")
theirs=$(seconds pdftoppm -r 300 -png -singlefile "$work/blank.pdf" "$work/theirs")
printf 'orvane-pdf-render  %.3f s  %s\n' "$ours" "$(file -b "$work/ours.png" | cut -d, -f2)"
printf 'pdftoppm           %.3f s  %s\n' "$theirs" "$(file -b "$work/theirs.png" | cut -d, -f2)"
printf 'ratio (orvane / pdftoppm): %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
