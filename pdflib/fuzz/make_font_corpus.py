#!/usr/bin/env python3
"""Writes the seed corpora of the font fuzz targets.

corpus/truetype: a face-choice byte, then a small TrueType font (simple, composite and nested
composite glyphs, post names, cmap formats 0, 4 and 6, metrics) or a collection of two.
corpus/font_dict: font dictionary texts split by "\\n%%\\n" as fuzz_font_dict.cpp reads them,
with such a font as the stream data. Run from anywhere; the files are rewritten each time.
"""
import struct

from make_corpus import write


def simple_glyph(contours):
    points = [p for c in contours for p in c]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)
    out += bytes(1 if p[2] else 0 for p in points)
    last = 0
    for p in points:
        out += struct.pack(">h", p[0] - last)
        last = p[0]
    last = 0
    for p in points:
        out += struct.pack(">h", p[1] - last)
        last = p[1]
    return out


def composite_glyph(components):
    out = struct.pack(">hhhhh", -1, 0, 0, 0, 0)
    for i, (glyph, dx, dy, scale) in enumerate(components):
        flags = 1 | 2 | (8 if scale else 0) | (32 if i + 1 < len(components) else 0)
        out += struct.pack(">HHhh", flags, glyph, dx, dy)
        if scale:
            out += struct.pack(">h", int(scale * 16384))
    return out


def cmap4(segments):
    segments = segments + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    out = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 0, 0, 0)
    out += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    out += b"".join(struct.pack(">H", s[0]) for s in segments)
    out += b"".join(struct.pack(">h", s[2]) for s in segments)
    out += b"\0\0" * n
    return out


def font(em=1000):
    glyphs = [
        simple_glyph([[(0, 0, 1), (10, 0, 1), (10, 10, 1)]]),
        simple_glyph([[(100, 0, 1), (500, 0, 1), (500, 700, 1), (100, 700, 0)],
                      [(200, 100, 0), (400, 100, 0), (400, 600, 0)]]),
        composite_glyph([(1, 50, 60, 0.5)]),
        composite_glyph([(2, 500, 0, 0), (1, 0, 800, 0)]),
    ]
    loca = b""
    glyf = b""
    for g in glyphs:
        loca += struct.pack(">I", len(glyf))
        glyf += g + (b"\0" if len(g) % 2 else b"")
    loca += struct.pack(">I", len(glyf))
    names = [".notdef", "A", "Aacute", "uni01D5"]
    post = struct.pack(">IIhhIIIII", 0x20000, 0, 0, 0, 0, 0, 0, 0, 0) + struct.pack(">H", 4)
    post += struct.pack(">HHHH", 0, 258, 259, 260) + b"".join(bytes([len(n)]) + n.encode() for n in names[1:])
    fmt0 = struct.pack(">HHH", 0, 262, 0) + bytes(65) + b"\1" + bytes(190)
    fmt6 = struct.pack(">HHHHHHH", 6, 16, 0, 0x1D5, 2, 3, 2)
    subtables = [(3, 1, cmap4([(0x41, 0x41, 1 - 0x41), (0xC1, 0xC1, 2 - 0xC1)])), (1, 0, fmt0), (3, 0, fmt6)]
    cmap = struct.pack(">HH", 0, len(subtables))
    offset = 4 + 8 * len(subtables)
    for platform, encoding, data in subtables:
        cmap += struct.pack(">HHI", platform, encoding, offset)
        offset += len(data)
    cmap += b"".join(s[2] for s in subtables)
    tables = {
        "head": struct.pack(">IIIIHHIIIIhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, em, 0, 0, 0, 0,
                            0, 0, em, em, 0, 8, 2, 1, 0),
        "hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, em, 0, 0, em, 1, 0, 0, 0, 0, 0, 0, 0, 2),
        "maxp": struct.pack(">IH", 0x5000, len(glyphs)),
        "post": post,
        "cmap": cmap,
        "loca": loca,
        "glyf": glyf,
        "hmtx": struct.pack(">HhHh", 500, 0, 600, 0),
    }
    out = struct.pack(">IHHHH", 0x10000, len(tables), 0, 0, 0)
    offset = 12 + 16 * len(tables)
    body = b""
    for tag, data in tables.items():
        out += tag.encode() + struct.pack(">III", 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def collection(fonts):
    out = b"ttcf" + struct.pack(">II", 0x10000, len(fonts))
    at = 12 + 4 * len(fonts)
    starts = []
    for f in fonts:
        starts.append(at)
        out += struct.pack(">I", at)
        at += len(f)
    for start, f in zip(starts, fonts):
        f = bytearray(f)
        count = struct.unpack(">H", f[4:6])[0]
        for i in range(count):
            p = 12 + 16 * i + 8
            f[p:p + 4] = struct.pack(">I", struct.unpack(">I", f[p:p + 4])[0] + start)
        out += bytes(f)
    return out


def main():
    write("truetype", "simple.bin", b"\0" + font())
    write("truetype", "em2048.bin", b"\0" + font(2048))
    write("truetype", "collection.bin", b"\1" + collection([font(), font(2048)]))
    sep = "\n%%\n"
    f = font().decode("latin-1")
    write("font_dict", "truetype.txt",
          "<< /Subtype /TrueType /BaseFont /F /FirstChar 32 /LastChar 70 /Widths [500 600 700]"
          " /Encoding << /Differences [65 /A /Aacute] >> /FontDescriptor << /Flags 32 /FontFile2 9 0 R >> >>"
          + sep + "null" + sep + f + sep + "<< >>")
    write("font_dict", "symbolic.txt",
          "<< /Subtype /TrueType /BaseFont /S /FontDescriptor << /Flags 4 /FontFile2 9 0 R"
          " /Ascent 0.9 /Descent -0.2 >> /ToUnicode 8 0 R >>" + sep + "null" + sep + f + sep + "<< >>")
    write("font_dict", "type0.txt",
          "<< /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [2 0 R] >>" + sep +
          "<< /Subtype /CIDFontType2 /BaseFont /C /DW 900 /CIDToGIDMap 8 0 R /CIDSystemInfo << /Registry (Adobe)"
          " /Ordering (Japan1) /Supplement 4 >> /FontDescriptor << /FontFile2 9 0 R >> >>" + sep + f + sep + "<< >>")
    write("font_dict", "standard.txt",
          "<< /Subtype /Type1 /BaseFont /ZapfDingbats >>" + sep +
          "<< /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>" + sep + "" + sep + "")
    write("font_dict", "cmap.txt",
          "<< /Subtype /Type0 /Encoding 9 0 R /DescendantFonts [1 0 R] >>" + sep + "null" + sep +
          "begincodespacerange <00> <FF> endcodespacerange" + sep + "<< >>")


if __name__ == "__main__":
    main()
