#!/usr/bin/python3
"""End-to-end test of embedded PostScript-outline fonts: ghostscript writes a page of text in URW
fonts as PDF, once with Type 1 programs (/FontFile, PDF 1.1) and once with compact font format
programs (/FontFile3 /Type1C, its default). The fonts are renamed in the PDF so that no installed
font can stand in for them, and orvane-pdf-render's page must match pdftoppm's where the ink is.

usage: pdf_fonts_e2e.py <orvane-pdf-render>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

RENDER = None

# Text in a script face, a book face with accented letters (drawn from base and accent glyphs),
# a sans face with kerning-prone capitals, and the symbol font's own encoding.
PAGE = rb"""%!PS
/NimbusSans-Bold findfont 22 scalefont setfont 40 600 moveto (AVAWAY Type 0123456789) show
/Z003-MediumItalic findfont 34 scalefont setfont 40 720 moveto (Quickly zephyrs blow) show
/URWBookman-Light findfont 24 scalefont setfont 40 660 moveto (Accents: \341\350\351\374\361 \307a) show
/StandardSymbolsPS findfont 24 scalefont setfont 40 540 moveto (abgdp \345\362) show
showpage
"""

# Each embedded font gets a name of the same length that no installed font has.
RENAMES = [(b"NimbusSans-Bold", b"OrvaneTestFont1"), (b"Z003-MediumItalic", b"OrvaneTestFont2xx"),
           (b"URWBookman-Light", b"OrvaneTestFont3x"), (b"StandardSymbolsPS", b"OrvaneTestFont4xx")]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, timeout=120)


def make_pdf(folder, level):
    source = os.path.join(folder, "page.ps")
    with open(source, "wb") as f:
        f.write(PAGE)
    out = os.path.join(folder, "fonts-%s.pdf" % level)
    args = ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + out]
    if level:
        args.append("-dCompatibilityLevel=" + level)
    run(*(args + [source]))
    with open(out, "rb") as f:
        data = f.read()
    for old, new in RENAMES:
        assert len(old) == len(new)
        data = data.replace(old, new)
    with open(out, "wb") as f:
        f.write(data)
    return out


def ink_difference(ours, theirs):
    """Mean difference of the gray pictures over the rows and columns where pdftoppm put ink.
    Our page picture puts the page's bottom edge on its last row, pdftoppm its top edge on the
    first, so where the page height is not a whole number of pixels the pictures lie up to a pixel
    apart vertically: the best of those placements counts."""
    a = Image.open(ours).convert("L")
    b = Image.open(theirs).convert("L")
    if a.size != b.size:
        raise AssertionError("picture sizes differ: %s and %s" % (a.size, b.size))
    box = ImageChops.invert(b).getbbox()
    if box is None:
        raise AssertionError("the reference page is blank")
    reference = b.crop(box)
    return min(ImageStat.Stat(ImageChops.difference(
        a.crop((box[0], box[1] + dy, box[2], box[3] + dy)), reference)).mean[0] for dy in (0, 1))


class EmbeddedFonts(unittest.TestCase):
    def check(self, level, font_type):
        with tempfile.TemporaryDirectory() as folder:
            pdf = make_pdf(folder, level)
            fonts = run("pdffonts", pdf).stdout.decode()
            embedded = [line for line in fonts.splitlines() if "OrvaneTestFont" in line]
            self.assertEqual(len(embedded), 4, fonts)
            for line in embedded:
                self.assertRegex(line, r"\s%s\s+\S+\s+yes" % re.escape(font_type), fonts)
            for dpi in (72, 150):
                ours = os.path.join(folder, "ours-%d.png" % dpi)
                run(RENDER, pdf, "1", str(dpi), ours)
                theirs = os.path.join(folder, "theirs-%d" % dpi)
                run("pdftoppm", "-r", str(dpi), "-png", "-singlefile", pdf, theirs)
                difference = ink_difference(ours, theirs + ".png")
                # Another face drawn in place of the embedded one differs by tens of levels here.
                self.assertLess(difference, 6.0, "%s at %d dpi" % (font_type, dpi))

    def test_type1_programs(self):
        self.check("1.1", "Type 1")

    def test_compact_font_format_programs(self):
        self.check("", "Type 1C")


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
