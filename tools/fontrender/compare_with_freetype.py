#!/usr/bin/env python3
"""Checks orvane-font-render against FreeType as python3-pil draws the same glyphs.

Each glyph is drawn by the tool and by PIL (ImageFont, anchor "ls" at the same origin) in
cells of round(1.5 em) pixels; both pictures are blurred by one pixel, and the summed
difference in each cell must stay within 0.3 x the ink of FreeType's glyph. The --installed
choice of three PDF standard font names is checked as well.
    compare_with_freetype.py <path of orvane-font-render>
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

EM = 48
# glyph name -> character, with nested composites among them
GLYPHS = [("A", "A"), ("g", "g"), ("O", "O"), ("aringacute", "\u01fb"), ("uni01D5", "\u01d5"),
          ("Eacute", "\u00c9"), ("ampersand", "&"), ("S", "S")]
FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"]
# PostScript-outline fonts: Type 1 (PFA text with a hexadecimal eexec section), OpenType-CFF,
# and the bare CFF table cut from that OpenType file (drawn by FreeType from the OpenType file).
URW = "/usr/share/fonts/type1/urw-base35/"
URW_OTF = "/usr/share/fonts/opentype/urw-base35/"
PS_GLYPHS = [("A", "A"), ("g", "g"), ("O", "O"), ("Aacute", "\u00c1"), ("ccedilla", "\u00e7"),
             ("ampersand", "&"), ("S", "S"), ("Eacute", "\u00c9")]
PS_FONTS = [URW + "NimbusSans-Regular.t1", URW + "C059-Bold.t1", URW + "NimbusRoman-Italic.t1",
            URW_OTF + "NimbusSans-Regular.otf", URW_OTF + "C059-Bold.otf"]
# The standard names take URW's stand-ins, the Windows names Liberation's metric twins.
INSTALLED = [("Times-Roman", "Nimbus Roman", "NimbusRoman-Regular.otf"),
             ("Courier", "Nimbus Mono PS", "NimbusMonoPS-Regular.otf"),
             ("Arial,Bold", "Liberation Sans", "LiberationSans-Bold.ttf")]


def encrypt(plain, key, random_bytes):
    r, out = key, bytearray()
    for p in bytes(random_bytes) + plain:
        c = p ^ (r >> 8)
        out.append(c)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def charstring(*items):
    """Type 1 charstring bytes: ints are numbers, ("op", n) operators (escaped as 1200 + n)."""
    out = bytearray()
    for item in items:
        if isinstance(item, tuple):
            out += bytes([12, item[1] - 1200]) if item[1] >= 1200 else bytes([item[1]])
        elif -107 <= item <= 107:
            out.append(item + 139)
        elif 108 <= item <= 1131:
            out += bytes([(item - 108) // 256 + 247, (item - 108) % 256])
        else:
            out += bytes([(-item - 108) // 256 + 251, (-item - 108) % 256])
    return bytes(out)


def seac_font(path):
    """Writes a small Type 1 font whose accented letters are seac compositions. The accents'
    side bearings are wide, so that an accent placed from the wrong origin misses its place."""
    def box(sbx, width, x0, y0, w, h):
        return charstring(sbx, width, ("op", 13), x0, y0, ("op", 21), w, ("op", 6), h, ("op", 7), -w, ("op", 6),
                          ("op", 9), ("op", 14))
    glyphs = {".notdef": charstring(0, 250, ("op", 13), ("op", 14)),
              "A": box(20, 600, 0, 0, 500, 650), "c": box(40, 500, 0, 0, 400, 450),
              "acute": box(250, 600, 0, 0, 300, 300), "cedilla": box(200, 600, 0, -200, 300, 200),
              "Aacute": charstring(20, 600, ("op", 13), 250, 100, 700, 65, 194, ("op", 1206)),
              "ccedilla": charstring(40, 500, ("op", 13), 200, 50, 0, 99, 203, ("op", 1206))}
    private = b"dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
    private += b"/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n/BlueValues [] def\n"
    private += b"/Subrs 0 array\nND\n2 index /CharStrings %d dict dup begin\n" % len(glyphs)
    for name, program in glyphs.items():
        program = encrypt(program, 4330, 4)
        private += b"/%s %d RD " % (name.encode(), len(program)) + program + b" ND\n"
    private += b"end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
    private += b"mark currentfile closefile\n"
    clear = (b"%!PS-AdobeFont-1.0: SeacTest 001.000\n11 dict begin\n/FontName /SeacTest def\n/PaintType 0 def\n"
             b"/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 -200 700 1000} readonly def\n"
             b"/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n")
    cipher = encrypt(private, 55665, 4).hex()
    lines = "\n".join(cipher[i:i + 64] for i in range(0, len(cipher), 64))
    trailer = ("0" * 64 + "\n") * 8 + "cleartomark\n"
    with open(path, "wb") as out:
        out.write(clear + lines.encode() + b"\n" + trailer.encode())


def cff_table(otf_path, out_path):
    """Writes the "CFF " table of an OpenType file to out_path."""
    data = open(otf_path, "rb").read()
    (tables,) = struct.unpack(">H", data[4:6])
    for i in range(tables):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag == b"CFF ":
            open(out_path, "wb").write(data[offset:offset + length])
            return
    raise SystemExit("no CFF table in " + otf_path)


def reference(font_path, cell, glyphs=GLYPHS):
    image = Image.new("L", (cell * len(glyphs), cell), 255)
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(font_path, EM)
    for i, (_, char) in enumerate(glyphs):
        draw.text((i * cell + round(EM / 4), round(1.1 * EM)), char, font=font, fill=0, anchor="ls")
    return image


def main():
    tool = sys.argv[1]
    cell = round(1.5 * EM)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        bare = os.path.join(work, "NimbusSans-Regular.cff")
        cff_table(URW_OTF + "NimbusSans-Regular.otf", bare)
        runs = [(f, f, GLYPHS) for f in FONTS] + [(f, f, PS_GLYPHS) for f in PS_FONTS]
        runs.append((bare, URW_OTF + "NimbusSans-Regular.otf", PS_GLYPHS))
        # The URW fonts draw their accented letters whole; this one composes them with seac.
        seac = os.path.join(work, "SeacTest.pfa")
        seac_font(seac)
        runs.append((seac, seac, [("Aacute", "\u00c1"), ("ccedilla", "\u00e7"), ("A", "A")]))
        for font_path, reference_path, glyphs in runs:
            out = os.path.join(work, "out.png")
            subprocess.run([tool, font_path, str(EM), out] + [g for g, _ in glyphs], check=True)
            ours = Image.open(out).convert("L").filter(ImageFilter.BoxBlur(1))
            theirs = reference(reference_path, cell, glyphs).filter(ImageFilter.BoxBlur(1))
            for i, (name, _) in enumerate(glyphs):
                box = (i * cell, 0, (i + 1) * cell, cell)
                a, b = ours.crop(box), theirs.crop(box)
                ink = sum(255 - p for p in b.getdata())
                diff = sum(ImageChops.difference(a, b).getdata())
                ratio = diff / ink if ink else float("inf")
                print("%-40s %-12s ink %7d diff %6d ratio %.3f" % (os.path.basename(font_path), name, ink, diff, ratio))
                if ratio > 0.3:
                    failures.append("%s %s: %.3f" % (font_path, name, ratio))
        for name, family, file_end in INSTALLED:
            out = os.path.join(work, "installed.png")
            line = subprocess.run([tool, "--installed", name, str(EM), out, "A"], check=True,
                                  capture_output=True, text=True).stdout.strip()
            print("%-12s -> %s" % (name, line))
            got_family, got_file = line.split("\t")
            if got_family != family or not got_file.endswith(file_end):
                failures.append("%s gave %s" % (name, line))
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
