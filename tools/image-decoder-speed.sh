#!/usr/bin/env bash
# Side-by-side timing of the image extractor (the PDF library's image decoder) and pdfimages on
# large images: one PDF whose five pages each hold one A4 picture at 300 dpi (2480 x 3508):
# Flate RGB, DCT, CCITT G4, JBIG2 (generic region, MMR coded) and JPX. Prints the decode time
# of each image as `orvane-pdf-images --time` reports it, then per kind the wall time of
# extracting that page to PNG with each tool (best of three) and the ratio ours / theirs.
# Usage: tools/image-decoder-speed.sh [build folder]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/bin/orvane-pdf-images"
[ -x "$tool" ] || { echo "missing $tool (build the orvane-pdf-images target)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A text page for the two-colour codecs.
"$root/tools/make-text-page.sh" "$work/page.pbm"
pamtotiff -g4 -rowsperstrip 100000 "$work/page.pbm" > "$work/page.tif"

/usr/bin/python3 - "$work" "$root/tools" <<'PY'
import struct, subprocess, sys, zlib
from PIL import Image

work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from pdfwrite import pdf_file, stream, tiff_strip, write
W, H = 2480, 3508
# A photo-like picture: gradients with noise.
red = Image.linear_gradient("L").resize((W, H))
green = red.transpose(Image.Transpose.ROTATE_90).resize((W, H))
blue = Image.effect_noise((W, H), 40)
photo = Image.merge("RGB", (red, green, blue))
photo.save(work + "/photo.ppm")
photo.save(work + "/photo.jpg", quality=85)
subprocess.run(["opj_compress", "-i", work + "/photo.ppm", "-o", work + "/photo.jp2", "-r", "20"],
               check=True, stdout=subprocess.DEVNULL)

g4 = tiff_strip(work + "/page.tif")

def segment(number, kind, data):
    return struct.pack(">IBBBI", number, kind, 0, 1, len(data)) + data

# Embedded JBIG2: page information, an immediate lossless generic region coded with MMR (the
# same coding as the G4 strip), end of page.
jbig2 = (segment(0, 48, struct.pack(">IIIIBH", W, H, 0, 0, 0, 0)) +
         segment(1, 39, struct.pack(">IIIIB", W, H, 0, 0, 0) + b"\x01" + g4) +
         segment(2, 49, b""))

images = [
    ("flate-rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
     zlib.compress(photo.tobytes(), 6)),
    ("dct", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", open(work + "/photo.jpg", "rb").read()),
    ("g4", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
           "/DecodeParms << /K -1 /Columns %d /Rows %d /BlackIs1 false >>" % (W, H), g4),
    ("jbig2", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", jbig2),
    ("jpx", "/Filter /JPXDecode", open(work + "/photo.jp2", "rb").read()),
]

def write_pdf(path, chosen):
    objects = [None, None]
    kids = []
    for name, entries, data in chosen:
        objects.append(stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d %s "
                              % (W, H, entries.encode())))
        image = len(objects)
        content = b"q 595 0 0 842 0 0 cm /Im Do Q"
        objects.append(stream(content))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                       b"/Resources << /XObject << /Im %d 0 R >> >> >>" % (len(objects), image))
        kids.append(len(objects))
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    write(path, pdf_file(objects, "1.7"))

write_pdf(work + "/large-images.pdf", images)
for image in images:
    write_pdf("%s/%s.pdf" % (work, image[0]), [image])
PY

best_of_three() {  # seconds of the fastest of three runs of the command
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
  done
  echo "$best"
}

echo "== decode time per image (orvane-pdf-images --time, microseconds), all five pages in one run"
mkdir -p "$work/ours" "$work/peer"
"$tool" --time "$work/large-images.pdf" "$work/ours"
echo "== wall time per kind, PNG output (best of three)"
printf "%-10s %10s %10s %8s\n" kind ours_s pdfimages_s ratio
for kind in flate-rgb dct g4 jbig2 jpx; do
  ours=$(best_of_three "$tool" "$work/$kind.pdf" "$work/ours")
  peer=$(best_of_three pdfimages -png "$work/$kind.pdf" "$work/peer/i")
  printf "%-10s %10.3f %10.3f %8.2f\n" "$kind" "$ours" "$peer" "$(echo "$ours $peer" | awk '{print $1 / $2}')"
done
