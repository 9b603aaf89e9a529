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
INSTALLED = [("Times-Roman", "Liberation Serif", "LiberationSerif-Regular.ttf"),
             ("Courier", "Liberation Mono", "LiberationMono-Regular.ttf"),
             ("Arial,Bold", "Liberation Sans", "LiberationSans-Bold.ttf")]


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
