#!/usr/bin/python3
"""Writes small PDF pages for side-by-side drawing with the peer renderers
(tools/compare_with_peers.py): the fourteen standard fonts without embedding, non-embedded Times
faces with font descriptors, a transparency group drawn under a constant alpha, resource names
written with "#xx" escapes, a large one-bit scan of staff lines and note stems, thin rules drawn
as one-sample image masks, gradients of sampled functions, every code of ZapfDingbats, an A4 page
of text, a gray JPEG picture drawn inverted by its /Decode array, a predicted picture whose data
ends inside a predictor row, a large one-bit Indexed picture drawn small and two-pixel pictures
of every colour family drawn through inverting and partial /Decode arrays.
Needs netpbm and img2pdf for the scan, Pillow for the JPEG picture.

usage: make_peer_fixtures.py <folder>
"""
import os
import random
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfwrite  # noqa: E402

STANDARD_FONTS = ["Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
                  "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
                  "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats"]
AFM_FOLDER = "/usr/share/fonts/type1/urw-base35"
TIMES_AFM = {"Times-Roman": "NimbusRoman-Regular", "Times-Bold": "NimbusRoman-Bold",
             "Times-Italic": "NimbusRoman-Italic", "Times-BoldItalic": "NimbusRoman-BoldItalic"}


def write_pdf(path, page_entries, content, objects=(), media_box=(612, 792)):
    """One page; objects are (number, bytes) from 5 on; page_entries go into the page dictionary."""
    bodies = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
              (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
              (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R " % media_box +
               page_entries + b" >>"),
              (4, stream(b"", content))] + list(objects)
    pdfwrite.write(path, pdfwrite.pdf_file(dict(bodies), binary=True))


def stream(entries, data):
    return pdfwrite.stream(data, entries + b" ")


def write_fixtures(fixtures, usage):
    """The main of a fixture script: writes each of fixtures (name -> maker) as name.pdf into the
    folder named on the command line; usage is printed without one."""
    if len(sys.argv) != 2:
        print(usage, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in fixtures.items():
        make(os.path.join(folder, name + ".pdf"))
    return 0


def standard_fonts(path):
    fonts, content, objects = b"", b"BT\n", []
    for i, name in enumerate(STANDARD_FONTS):
        fonts += b"/F%d %d 0 R " % (i, 10 + i)
        objects.append((10 + i, b"<< /Type /Font /Subtype /Type1 /BaseFont /" + name.encode() + b" >>"))
        content += b"/F%d 18 Tf 1 0 0 1 30 %d Tm (%s: abcJq ABC 123) Tj\n" % (i, 750 - 50 * i, name.encode())
    write_pdf(path, b"/Resources << /Font << " + fonts + b">> >>", content + b"ET\n", objects)


def afm_widths(name):
    widths = {}
    with open(os.path.join(AFM_FOLDER, TIMES_AFM[name] + ".afm"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                code = int(fields["C"])
                if 32 <= code <= 126:
                    widths[code] = int(fields["WX"])
    return b" ".join(b"%d" % widths.get(c, 0) for c in range(32, 127))


def times_with_descriptors(path):
    """Non-embedded Times faces with /Flags 32 descriptors and widths, as groff -Tpdf writes them."""
    fonts, content, objects = b"", b"BT\n", []
    for i, name in enumerate(TIMES_AFM):
        fonts += b"/F%d %d 0 R " % (i, 10 + 2 * i)
        objects.append((10 + 2 * i, b"<< /Type /Font /Subtype /Type1 /BaseFont /" + name.encode() +
                        b" /FirstChar 32 /LastChar 126 /Widths [" + afm_widths(name) + b"]"
                        b" /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>" % (11 + 2 * i)))
        objects.append((11 + 2 * i, b"<< /Type /FontDescriptor /FontName /" + name.encode() +
                        b" /Flags 32 /FontBBox [-168 -218 1000 935] /ItalicAngle 0 /Ascent 683 /Descent -217"
                        b" /CapHeight 662 /StemV 84 >>"))
        content += b"/F%d 24 Tf 1 0 0 1 40 %d Tm (%s: Hamburgefonts, a man page.) Tj\n" % (i, 700 - 60 * i,
                                                                                           name.encode())
    write_pdf(path, b"/Resources << /Font << " + fonts + b">> >>", content + b"ET\n", objects)


def group_opacity(path):
    """A transparency group under /ca 0.6, its content opaque as cairo writes it, beside the same
    form drawn without the group's alpha."""
    form = b"/a1 gs 1 0 0 rg 0 0 200 200 re f 0 0 1 rg 100 100 200 200 re f"
    objects = [(5, stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 300]"
                          b" /Group << /Type /Group /S /Transparency /I true /CS /DeviceRGB >>"
                          b" /Resources << /ExtGState << /a1 << /CA 1 /ca 1 >> >> >>", form))]
    content = b"q 1 0 0 1 50 400 cm /a0 gs /x5 Do Q q 1 0 0 1 320 400 cm /x5 Do Q"
    resources = b"/Resources << /XObject << /x5 5 0 R >> /ExtGState << /a0 << /CA 0.6 /ca 0.6 >> >> >>"
    write_pdf(path, resources, content, objects)


def escaped_names(path):
    """An image XObject and a form reached through names written with "#xx" escapes."""
    red_blue = bytes([255, 0, 0, 0, 0, 255])
    objects = [(5, stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8"
                          b" /ColorSpace /DeviceRGB", red_blue)),
               (6, stream(b"/Type /XObject /Subtype /Form /BBox [0 0 100 100]", b"0 0.6 0 rg 0 0 100 100 re f"))]
    content = b"q 200 0 0 100 50 600 cm /Im#20one Do Q q 1 0 0 1 50 400 cm /Form#231 Do Q"
    resources = b"/Resources << /XObject << /Im#20one 5 0 R /Form#231 6 0 R >> >>"
    write_pdf(path, resources, content, objects)


def set_bits(rows, width, height, x0, y0, x1, y1):
    """Sets the bits of the rectangle x0..x1, y0..y1 (clipped to the picture) in rows of bits,
    most significant bit leftmost."""
    for y in range(max(y0, 0), min(y1, height)):
        row = rows[y]
        for x in range(max(x0, 0), min(x1, width)):
            row[x >> 3] |= 0x80 >> (x & 7)


def one_bit_scan(path, width=4600, height=5500, ppi=900):
    """A music page scan: staves of five lines three pixels thick, note stems one to two pixels
    wide, note heads and scanner speckle, as a one-bit CCITT G4 image (netpbm's pamtotiff and
    img2pdf write it, as scanning software does)."""
    rng = random.Random(39)
    row_bytes = (width + 7) // 8
    rows = [bytearray(row_bytes) for _ in range(height)]  # PBM: 1 is black

    def black(x0, y0, x1, y1):
        set_bits(rows, width, height, x0, y0, x1, y1)

    for staff in range(12):
        top = 300 + staff * 420
        for line in range(5):
            y = top + line * 40
            black(250, y, width - 250, y + 3)
        for note in range(40):
            x = 320 + note * 100 + rng.randrange(20)
            head = top + rng.randrange(0, 160)
            black(x, head, x + 28, head + 22)
            stem = 1 + (note % 2)
            black(x + 26, head - 120, x + 26 + stem, head + 8)
    for _ in range(60000):
        x, y = rng.randrange(width), rng.randrange(height)
        black(x, y, x + 1 + rng.randrange(3), y + 1 + rng.randrange(3))
    folder = os.path.dirname(os.path.abspath(path))
    pbm, tiff = os.path.join(folder, "scan.pbm"), os.path.join(folder, "scan.tif")
    with open(pbm, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height) + b"".join(bytes(r) for r in rows))
    with open(tiff, "wb") as f:
        subprocess.run(["pamtotiff", "-g4", "-rowsperstrip", str(height), "-xresolution", str(ppi), "-yresolution", str(ppi), pbm], stdout=f,
                       check=True)
    subprocess.run(["img2pdf", "-o", path, tiff], check=True)
    os.remove(pbm)
    os.remove(tiff)


def mask_rules(path):
    """Rules as TeX files from dvips and a PostScript distiller draw them: a 1 x 1 image mask
    scaled to a thin rectangle, as an image object and inline, across and down the page, from a
    quarter point to two points thick, at fractional positions."""
    objects = [(5, stream(b"/Type /XObject /Subtype /Image /Width 1 /Height 1 /ImageMask true"
                          b" /BitsPerComponent 1 /Decode [1 0]", b"\xff"))]
    content = b"0 0 0 rg\n"
    for i, thickness in enumerate([0.25, 0.36, 0.48, 0.6, 0.8, 1.0, 1.3, 2.0]):
        y = 740 - 41.3 * i
        content += b"q 500 0 0 %.3f 56.2 %.3f cm /R Do Q\n" % (thickness, y)
        content += b"q 500 0 0 %.3f 56.7 %.3f cm BI /IM true /W 1 /H 1 /BPC 1 ID \x00 EI Q\n" % (thickness,
                                                                                             y - 17.7)
        x = 90 + 61.7 * i
        content += b"q %.3f 0 0 380 %.3f 40.4 cm /R Do Q\n" % (thickness, x)
    write_pdf(path, b"/Resources << /XObject << /R 5 0 R >> >>", content, objects)


def sampled_gradients(path):
    """Axial fills through sampled functions as LibreOffice writes them: white to blue from two
    samples, red to white to red from three, and a two-input function of 2 x 2 samples filling
    the page's lower half through a function-based shading."""
    two = stream(b"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8",
                 bytes([255, 255, 255, 0, 0, 255]))
    three = stream(b"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8",
                   bytes([255, 0, 0, 255, 255, 255, 255, 0, 0]))
    corners = stream(b"/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8",
                     bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]))
    objects = [(5, two), (6, three), (7, corners),
               (8, b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 560 0] /Function 5 0 R"
                   b" /Extend [true true] >>"),
               (9, b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 420 0 560] /Function 6 0 R"
                   b" /Extend [true true] >>"),
               (10, b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1]"
                    b" /Matrix [510 0 0 340 50 50] /Function 7 0 R >>")]
    content = (b"q 50 600 510 150 re W n /S0 sh Q q 50 420 510 140 re W n /S1 sh Q"
               b" q 50 50 510 340 re W n /S2 sh Q")
    write_pdf(path, b"/Resources << /Shading << /S0 8 0 R /S1 9 0 R /S2 10 0 R >> >>", content, objects)


def dingbats_grid(path):
    """Every code of ZapfDingbats' built-in encoding, sixteen to a row, without an embedded font."""
    codes = [c for c in range(32, 255) if not (127 <= c <= 160 and not 128 <= c <= 141) and c != 240]
    content = b"BT /D 20 Tf\n"
    for i, code in enumerate(codes):
        content += b"1 0 0 1 %d %d Tm <%02x> Tj\n" % (40 + 34 * (i % 16), 740 - 46 * (i // 16), code)
    write_pdf(path, b"/Resources << /Font << /D 5 0 R >> >>", content + b"ET\n",
              [(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")])


def a4_text_page(path):
    """A page of plain text on A4 paper, whose height at 100 dpi is not a whole number of pixels."""
    content = b"BT /T 11 Tf 13 TL 1 0 0 1 56.7 790 Tm\n"
    words = ("the quick brown fox jumps over a lazy dog while five boxing wizards jump quickly and "
             "pack my box with five dozen liquor jugs").split()
    rng = random.Random(4)
    for _ in range(56):
        line = " ".join(rng.choice(words) for _ in range(14))
        content += b"(" + line.encode() + b") '\n"
    write_pdf(path, b"/Resources << /Font << /T 5 0 R >> >>", content + b"ET\n",
              [(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")], media_box=(595, 842))


def inverted_gray_jpeg(path):
    """A gray JPEG picture, dark on the left and light on the right, drawn through /Decode [1 0]."""
    import io
    from PIL import Image
    picture = Image.new("L", (200, 100))
    picture.paste(64, (0, 0, 100, 100))
    picture.paste(191, (100, 0, 200, 100))
    jpeg = io.BytesIO()
    picture.save(jpeg, "JPEG", quality=95)
    objects = [(5, stream(b"/Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8"
                          b" /ColorSpace /DeviceGray /Decode [1 0] /Filter /DCTDecode", jpeg.getvalue()))]
    write_pdf(path, b"/Resources << /XObject << /J 5 0 R >> >>", b"q 400 0 0 200 100 400 cm /J Do Q", objects)


def cut_predictor_row_picture(path, width=213, height=177):
    """A 4-bit RGB picture whose predictor parameters leave BitsPerComponent at its default of 8,
    as a ghostscript manual's title picture has them: the predictor's rows are twice as long as
    the picture's, so the data ends inside one."""
    samples = bytearray()
    for y in range(height):
        nibbles = []
        for x in range(width):
            nibbles += [x * 15 // width, y * 15 // height, 15 - (x + y) * 15 // (width + height)]
        nibbles += [0] * (len(nibbles) % 2)
        samples += bytes(nibbles[k] << 4 | nibbles[k + 1] for k in range(0, len(nibbles), 2))
    # Up rows of the predictor's length (three bytes a column), the last one cut short.
    predictor_row = width * 3
    diffs, above = bytearray(), bytes(predictor_row)
    for start in range(0, len(samples), predictor_row):
        part = samples[start:start + predictor_row]
        diffs += b"\x02" + bytes((part[k] - above[k]) & 0xFF for k in range(len(part)))
        above = bytes(part)
    assert len(samples) % predictor_row != 0
    objects = [(5, stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 4"
                          b" /ColorSpace /DeviceRGB /Filter /FlateDecode"
                          b" /DecodeParms << /Predictor 15 /Colors 3 /Columns %d >>" % (width, height, width),
                          zlib.compress(bytes(diffs))))]
    write_pdf(path, b"/Resources << /XObject << /P 5 0 R >> >>", b"q 426 0 0 354 93 400 cm /P Do Q", objects)


def one_bit_indexed_picture(path, width=4450, height=5948):
    """A one-bit Indexed picture of a page of music, as ghostscript stores a book's scanned
    examples: about 4450 x 5948 pixels drawn at a tenth of that size."""
    rng = random.Random(17)
    row_bytes = (width + 7) // 8
    rows = [bytearray(row_bytes) for _ in range(height)]  # 1 is the table's second colour

    def ink(x0, y0, x1, y1):
        set_bits(rows, width, height, x0, y0, x1, y1)

    for staff in range(10):
        top = 300 + staff * 540
        for line in range(5):
            ink(200, top + line * 50, width - 200, top + line * 50 + 5)
        for note in range(30):
            x = 300 + note * 130 + rng.randrange(30)
            head = top + rng.randrange(0, 200)
            ink(x, head, x + 36, head + 28)
            ink(x + 33, head - 150, x + 36, head + 10)
    data = zlib.compress(b"".join(bytes(r) for r in rows))
    objects = [(5, stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1"
                          b" /ColorSpace [/Indexed /DeviceRGB 1 <ffffff000000>] /Filter /FlateDecode"
                          % (width, height), data))]
    write_pdf(path, b"/Resources << /XObject << /M 5 0 R >> >>", b"q 445 0 0 594.8 80 100 cm /M Do Q", objects)


# Two-pixel pictures drawn through /Decode arrays: name, image dictionary entries, samples.
# CMYK ones are marked: mutool without colour management converts inks otherwise than
# pdftoppm and we do.
INDEX_RAMP = b"".join(bytes((37 * i % 256, 91 * i % 256, 11 * i % 256)) for i in range(256))
GRAY_SPOT = b"/DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"
DECODE_PICTURES = [
    ("rgb 8 inverted", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0]", bytes((129, 195, 220, 10, 100, 200))),
    ("rgb 8 partial", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [0 0.5 0.5 1 1 0.5]",
     bytes((129, 195, 220, 10, 100, 200))),
    ("rgb 4 inverted", b"/ColorSpace /DeviceRGB /BitsPerComponent 4 /Decode [1 0 1 0 1 0]", bytes((0x12, 0x3A, 0xBC))),
    ("rgb 16 inverted", b"/ColorSpace /DeviceRGB /BitsPerComponent 16 /Decode [1 0 1 0 1 0]",
     bytes((129, 0, 195, 0, 220, 0, 10, 0, 100, 0, 200, 0))),
    ("gray 8 half", b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [0 0.5]", bytes((17, 200))),
    ("gray 2 partial", b"/ColorSpace /DeviceGray /BitsPerComponent 2 /Decode [0.2 0.8]", bytes((0x20,))),
    ("gray 1 partial inverted", b"/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [0.75 0.25]", bytes((0x40,))),
    ("indexed 8 inverted", b"/ColorSpace [/Indexed /DeviceRGB 255 <" + INDEX_RAMP.hex().encode() +
     b">] /BitsPerComponent 8 /Decode [255 0]", bytes((3, 200))),
    ("indexed 4 inverted", b"/ColorSpace [/Indexed /DeviceRGB 15 <" + INDEX_RAMP[:48].hex().encode() +
     b">] /BitsPerComponent 4 /Decode [15 0]", bytes((0x3C,))),
    ("indexed 1 inverted", b"/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 1 /Decode [1 0]",
     bytes((0x40,))),
    ("separation inverted", b"/ColorSpace [/Separation /Spot " + GRAY_SPOT + b"] /BitsPerComponent 8 /Decode [1 0]",
     bytes((40, 200))),
    ("devicen half", b"/ColorSpace [/DeviceN [/Spot] " + GRAY_SPOT + b"] /BitsPerComponent 8 /Decode [0 0.5]",
     bytes((40, 200))),
    ("cmyk 8 inverted", b"/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]",
     bytes((40, 120, 200, 30, 255, 0, 255, 200))),
    ("cmyk jpeg inverted", b"/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]", None),
    ("cmyk jpeg as stored", b"/ColorSpace /DeviceCMYK /BitsPerComponent 8", None),
]
# Each picture is drawn as a DECODE_CELL x DECODE_CELL / 2 point box, four to a row, from the
# top left of the page.
DECODE_CELL = 120


def decode_picture_box(index):
    """The box (left, bottom) in points of DECODE_PICTURES[index]."""
    return 36 + (index % 4) * (DECODE_CELL + 24), 792 - 60 - (index // 4 + 1) * (DECODE_CELL // 2 + 24)


def decode_arrays(path):
    """Two-pixel pictures of every colour family, each drawn through a /Decode array: the CMYK
    JPEG ones of 16 x 8 pixels, two flat halves PIL stores inverted, as Adobe's files are."""
    import io
    from PIL import Image
    picture = Image.new("CMYK", (16, 8), (200, 40, 0, 0))
    picture.paste((0, 0, 0, 200), (8, 0, 16, 8))
    jpeg = io.BytesIO()
    picture.save(jpeg, "JPEG", quality=100)
    objects, names, content = [], b"", b""
    for index, (_, entries, samples) in enumerate(DECODE_PICTURES):
        number = 5 + index
        if samples is None:
            body = stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 8 /Filter /DCTDecode " + entries,
                          jpeg.getvalue())
        else:
            body = stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 1 " + entries, samples)
        objects.append((number, body))
        names += b"/P%d %d 0 R " % (index, number)
        left, bottom = decode_picture_box(index)
        content += b"q %d 0 0 %d %d %d cm /P%d Do Q\n" % (DECODE_CELL, DECODE_CELL // 2, left, bottom, index)
    write_pdf(path, b"/Resources << /XObject << " + names + b">> >>", content, objects)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    standard_fonts(os.path.join(folder, "standard-fonts.pdf"))
    times_with_descriptors(os.path.join(folder, "times-descriptors.pdf"))
    group_opacity(os.path.join(folder, "group-opacity.pdf"))
    escaped_names(os.path.join(folder, "escaped-names.pdf"))
    one_bit_scan(os.path.join(folder, "one-bit-scan.pdf"))
    mask_rules(os.path.join(folder, "mask-rules.pdf"))
    sampled_gradients(os.path.join(folder, "sampled-gradients.pdf"))
    dingbats_grid(os.path.join(folder, "dingbats-grid.pdf"))
    a4_text_page(os.path.join(folder, "a4-text.pdf"))
    inverted_gray_jpeg(os.path.join(folder, "inverted-gray-jpeg.pdf"))
    cut_predictor_row_picture(os.path.join(folder, "cut-predictor-row.pdf"))
    one_bit_indexed_picture(os.path.join(folder, "one-bit-indexed.pdf"))
    decode_arrays(os.path.join(folder, "decode-arrays.pdf"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
