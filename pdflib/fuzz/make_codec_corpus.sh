#!/usr/bin/env bash
# Makes the seed corpora of the codec fuzz targets (corpus/ccitt, jpx, jpeg, png_chunks) with
# the netpbm, libtiff, OpenJPEG and libjpeg tools. Each file is small; run from anywhere.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/corpus/ccitt" "$here/corpus/jpx" "$here/corpus/jpeg" "$here/corpus/png_chunks"

# A 64 x 24 picture with runs of several lengths.
/usr/bin/python3 - "$work" <<'PY'
import sys
w, h = 64, 24
rows = bytearray()
for y in range(h):
    row = [0] * w
    for x in range(w):
        row[x] = 1 if ((x // (1 + y % 7)) + y) % 3 == 0 else 0
    for b in range(0, w, 8):
        rows.append(sum(row[b + i] << (7 - i) for i in range(8)))
open(sys.argv[1] + "/in.pbm", "wb").write(b"P4\n%d %d\n" % (w, h) + bytes(rows))
ppm = bytearray(b"P6\n16 12\n255\n")
for y in range(12):
    for x in range(16):
        ppm += bytes([x * 16, y * 20, (x * y) & 255])
open(sys.argv[1] + "/in.ppm", "wb").write(bytes(ppm))
PY

# CCITT: six parameter bytes (mode, width, height, flags), then the coded rows.
strip() {  # the single strip of a TIFF file
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
e = "<" if d[:2] == b"II" else ">"
ifd = struct.unpack(e + "I", d[4:8])[0]
n = struct.unpack(e + "H", d[ifd:ifd + 2])[0]
off = cnt = 0
for i in range(n):
    tag, typ, count = struct.unpack(e + "HHI", d[ifd + 2 + 12 * i: ifd + 10 + 12 * i])
    raw = d[ifd + 10 + 12 * i: ifd + 14 + 12 * i]
    val = struct.unpack(e + "H", raw[:2])[0] if typ == 3 else struct.unpack(e + "I", raw)[0]
    if tag == 273: off = val
    if tag == 279: cnt = val
sys.stdout.buffer.write(d[off:off + cnt])
PY
}
header() { printf "\\x$1\\x00\\x3f\\x00\\x17\\x$2"; }  # width 64, height 24 (stored less one)
{ header 00 00; pbmtog3 -nofixedwidth "$work/in.pbm"; } > "$here/corpus/ccitt/g3_1d.bin"
pamtotiff -g3 -2d -rowsperstrip 1000 "$work/in.pbm" > "$work/g32d.tif"
{ header 01 00; strip "$work/g32d.tif"; } > "$here/corpus/ccitt/g3_2d.bin"
pamtotiff -g3 -2d -fill -rowsperstrip 1000 "$work/in.pbm" > "$work/g32df.tif"
{ header 01 02; strip "$work/g32df.tif"; } > "$here/corpus/ccitt/g3_2d_fill.bin"
pamtotiff -g4 -rowsperstrip 1000 "$work/in.pbm" > "$work/g4.tif"
{ header 02 00; strip "$work/g4.tif"; } > "$here/corpus/ccitt/g4.bin"
{ header 02 01; strip "$work/g4.tif"; } > "$here/corpus/ccitt/g4_aligned_flag.bin"

# JPEG 2000: JP2 and codestream, RGB and gray, lossless and lossy, subsampled.
opj_compress -i "$work/in.ppm" -o "$here/corpus/jpx/rgb.jp2" -n 2 >/dev/null
opj_compress -i "$work/in.ppm" -o "$here/corpus/jpx/rgb_lossy.j2k" -r 20 -n 2 >/dev/null
ppmtopgm "$work/in.ppm" > "$work/in.pgm"
opj_compress -i "$work/in.pgm" -o "$here/corpus/jpx/gray.jp2" -n 2 >/dev/null
head -c $((16 * 12 + 2 * 8 * 6)) /dev/urandom > "$work/yuv.raw"
opj_compress -i "$work/yuv.raw" -o "$here/corpus/jpx/sub420.j2k" -F 16,12,3,8,u@1x1:2x2:2x2 -n 2 >/dev/null

# JPEG: baseline, progressive, gray; the first byte is the options byte.
{ printf '\x00'; cjpeg -quality 75 "$work/in.ppm"; } > "$here/corpus/jpeg/baseline.bin"
{ printf '\x05'; cjpeg -progressive "$work/in.ppm"; } > "$here/corpus/jpeg/progressive_8bit.bin"
{ printf '\x09'; cjpeg -grayscale "$work/in.ppm"; } > "$here/corpus/jpeg/gray_fast.bin"
# Page pictures decoded into 32-bit words: colour as the libraries write them, and gray.
{ printf '\x20'; cjpeg -quality 80 "$work/in.ppm"; } > "$here/corpus/jpeg/page_words.bin"
{ printf '\x20'; cjpeg -grayscale -progressive "$work/in.ppm"; } > "$here/corpus/jpeg/page_words_gray.bin"
/usr/bin/python3 -c "from PIL import Image; Image.new('CMYK', (8, 8), (10, 80, 160, 40)).save('$work/cmyk.jpg')"
{ printf '\x10'; cat "$work/cmyk.jpg"; } > "$here/corpus/jpeg/cmyk_stored.bin"

# PNG chunks: a small PNG with a palette and transparency, and a plain RGB one.
/usr/bin/python3 -c "
from PIL import Image
p = Image.new('P', (4, 4)); p.putpalette([0, 0, 0, 255, 255, 255]); p.info['transparency'] = 0
p.save('$work/pal.png', dpi=(72, 72))
Image.new('RGB', (3, 2), (9, 8, 7)).save('$work/rgb.png')"
{ printf '\x01'; cat "$work/pal.png"; } > "$here/corpus/png_chunks/palette.bin"
{ printf '\x00'; cat "$work/rgb.png"; } > "$here/corpus/png_chunks/rgb.bin"
