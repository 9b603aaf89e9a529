#!/usr/bin/python3
"""End-to-end test of whole pages: ghostscript, LibreOffice and img2pdf write documents holding
text in every kind of font (standard fonts not embedded, embedded TrueType, Type 1 and compact font
format programs, a Type 3 font of 100 units to the em), vector art and images; every page drawn by
orvane-pdf-render at 96 dpi must match both pdftoppm's and mutool's picture, its encrypted copies
must draw the same, and its word boxes must match pdftotext's. Content that draws itself ends
without a crash.

usage: pdf_render_oracle_e2e.py <orvane-pdf-render>
"""
import glob
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_images_e2e import PdfFile  # noqa: E402

RENDER = None
DPI = 96

# The kinds of page whose pictures must match the reference renderers'.
JUDGED = {"standard", "truetype", "type1", "cff", "type3", "vector", "image", "shading"}
# Allowed mean difference per pixel, as a share of the reference page's mean difference from
# white, plus a constant.
SHARE = {}
DEFAULT_SHARE = 0.2
CONSTANT = 0.6
# Word boxes: the least share of the reference's words found with the same text, and how far
# their left edges may lie apart, in points.
WORD_SHARE = 0.95
WORD_DISTANCE = 2.0

# ---- documents ----

TYPE3_FONT = b"""
/Squares 9 dict begin
/FontType 3 def /FontMatrix [0.01 0 0 0.01 0 0] def /FontBBox [0 0 100 100] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
Encoding 65 /filledbox put Encoding 66 /triagup put Encoding 67 /ring put Encoding 32 /space put
/CharProcs 5 dict def
CharProcs begin
/.notdef { 100 0 setcharwidth } bind def
/space { 50 0 setcharwidth } bind def
/filledbox { 100 0 0 0 90 90 setcachedevice 10 10 80 80 rectfill } bind def
/triagup { 100 0 0 0 90 90 setcachedevice 10 10 moveto 90 10 lineto 50 90 lineto closepath fill } bind def
/ring { 110 0 setcharwidth 0 0.5 0 setrgbcolor 12 setlinewidth 50 50 35 0 360 arc stroke } bind def
end
/BuildGlyph { exch begin CharProcs exch get exec end } bind def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } bind def
currentdict end definefont pop
"""

# Each page of the PostScript document, with the kind it is judged as; "fonts" stands for the
# kind of the embedded font programs (Type 1 or compact font format).
PS_PAGES = [
    ("fonts", b"""
/NimbusRoman-Regular findfont 22 scalefont setfont 72 700 moveto (Reading aloud from the first line) show
/NimbusSans-Bold findfont 20 scalefont setfont 72 660 moveto (AVAWAY Type 0123456789 bold) show
/URWBookman-Light findfont 18 scalefont setfont 72 620 moveto (Bookman light words and more) show
/NimbusMonoPS-Regular findfont 16 scalefont setfont 72 580 moveto (mono spaced words here) show
/C059-Italic findfont 26 scalefont setfont 72 520 moveto (Italic book face quickly) show
/P052-Roman findfont 12 scalefont setfont 72 480 moveto (Small text in another face, nine words long.) show
/NimbusSans-Regular findfont 40 scalefont setfont 1 0 0 setrgbcolor 72 400 moveto (Large red) show
"""),
    ("vector", b"""
0.2 0.4 0.8 setrgbcolor 72 600 200 120 rectfill
newpath 400 720 moveto 460 540 lineto 310 650 lineto 490 650 lineto 340 540 lineto closepath
0.8 0.1 0.1 setrgbcolor eofill
0 0 0 setrgbcolor 12 setlinewidth 1 setlinejoin 1 setlinecap
newpath 72 450 moveto 150 510 lineto 230 450 lineto stroke
0 setlinejoin 2 setlinecap newpath 300 450 moveto 380 510 lineto 460 450 lineto stroke
4 setlinewidth 0 setlinecap [20 10] 0 setdash newpath 72 390 moveto 540 390 lineto stroke
[5 5 15 5] 3 setdash newpath 72 370 moveto 540 340 lineto stroke [] 0 setdash
gsave newpath 200 200 90 0 360 arc clip
0 1 20 { 20 mul 100 add 100 moveto 0 200 rlineto } for 0 0 1 setrgbcolor 6 setlinewidth stroke grestore
0 1 1 0 setcmykcolor 350 120 100 100 rectfill
1 0 0 0 setcmykcolor 420 160 100 100 rectfill
0 0 0 0.5 setcmykcolor 470 90 80 40 rectfill
newpath 72 300 moveto 150 340 250 260 330 300 curveto 1 0.5 0 setrgbcolor 3 setlinewidth stroke
"""),
    ("type3", b"""
/Squares findfont 40 scalefont setfont 72 640 moveto (ABAB BA C) show
/Squares findfont 14 scalefont setfont 0 0 1 setrgbcolor 72 560 moveto (ABCABCABC AAA) show
/Squares findfont [30 0 10 30 0 0] makefont setfont 72 480 moveto (ABC CBA) show
"""),
    ("shading", b"""
gsave 72 560 468 120 rectclip
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 540 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill grestore
gsave 120 150 360 360 rectclip
<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 330 10 300 330 170] /Extend [false true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >> shfill grestore
"""),
]

STANDARD_PAGE = b"""%!PS
/Helvetica findfont 22 scalefont setfont 72 700 moveto (Helvetica reads the standard words) show
/Times-Roman findfont 22 scalefont setfont 72 650 moveto (Times Roman follows with another line) show
/Courier findfont 18 scalefont setfont 72 600 moveto (Courier keeps every letter equal) show
/Helvetica-Bold findfont 18 scalefont setfont 72 550 moveto (Bold sans words at the end) show
/Times-Italic findfont 18 scalefont setfont 72 500 moveto (Italic serif closes the page) show
showpage
"""

PARAGRAPHS = [
    ("Liberation Serif", "14pt", "The reader speaks every word of this serif paragraph aloud."),
    ("Liberation Sans", "18pt", "Sans text in a larger size, with numbers 1234 and 5678."),
    ("Liberation Mono", "12pt", "Mono spaced letters line up in columns here."),
    ("DejaVu Sans", "16pt", "DejaVu Sans shows accents: caf\u00e9, na\u00efve, \u00fcber."),
    ("DejaVu Serif", "24pt", "Large serif words."),
]


def flat_odt():
    """A flat ODF text document on a Letter page, one paragraph per face of PARAGRAPHS."""
    styles, body = [], []
    for number, (face, size, text) in enumerate(PARAGRAPHS):
        styles.append('<style:style style:name="P%d" style:family="paragraph"><style:text-properties'
                      ' style:font-name="%s" fo:font-family="\'%s\'" fo:font-size="%s"/></style:style>'
                      % (number, face, face, size))
        body.append('<text:p text:style-name="P%d">%s</text:p>' % (number, html.escape(text)))
    faces = "".join('<style:font-face style:name="%s" svg:font-family="\'%s\'"/>' % (face, face)
                    for face, _, _ in PARAGRAPHS)
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>%s</office:font-face-decls>
 <office:automatic-styles>%s
  <style:page-layout style:name="Letter"><style:page-layout-properties fo:page-width="8.5in"
   fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in" fo:margin-left="1in"
   fo:margin-right="1in"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Letter"/>
 </office:master-styles>
 <office:body><office:text>%s</office:text></office:body>
</office:document>
""" % (faces, "".join(styles), "\n".join(body))


def run(args, timeout=120):
    return subprocess.run(args, check=True, capture_output=True, timeout=timeout)


def ghostscript(source, out, *options):
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=letter",
         "-sOutputFile=" + out] + list(options) + [source])


def write_images(folder):
    """A colour PNG and a gray JPEG, each a Letter page at 48 dpi, put into one PDF by img2pdf."""
    colour = Image.new("RGB", (408, 528), "white")
    draw = ImageDraw.Draw(colour)
    for x in range(0, 408, 4):
        draw.line([(x, 0), (x, 160)], fill=(x * 255 // 408, 80, 255 - x * 255 // 408))
    draw.ellipse([60, 220, 340, 460], fill=(30, 160, 60), outline=(0, 0, 0), width=6)
    draw.rectangle([150, 300, 250, 380], fill=(250, 220, 0))
    gray = Image.new("L", (408, 528), 255)
    draw = ImageDraw.Draw(gray)
    for y in range(40, 300, 3):
        draw.line([(40, y), (368, y)], fill=y * 200 // 300)
    draw.polygon([(60, 480), (200, 340), (340, 480)], fill=30)
    paths = [os.path.join(folder, "colour.png"), os.path.join(folder, "gray.jpg")]
    colour.save(paths[0], dpi=(48, 48))
    gray.save(paths[1], dpi=(48, 48), quality=90)
    out = os.path.join(folder, "images.pdf")
    run(["img2pdf", "-o", out] + paths)
    return out


def write_self_drawing(path):
    """Page 1 draws a form that draws itself; page 2 shows a Type 3 glyph that shows itself.
    Both paint a blue square first."""
    pdf = PdfFile()
    form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Me 1 0 R >> >>",
                      b"0 1 0 rg 0 0 10 10 re f /Me Do")
    assert form == 1
    glyph = pdf.stream("", b"100 0 d0 0 0 100 100 re f BT /Me 1 Tf (a) Tj ET")
    font = pdf.add("<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100]"
                   " /CharProcs << /a %d 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97"
                   " /Widths [100] /Resources << /Font << /Me %d 0 R >> >> >>" % (glyph, glyph + 1))
    assert font == glyph + 1
    pdf.save(path, [(b"0 0 1 rg 20 20 30 30 re f /Me Do", "<< /XObject << /Me 1 0 R >> >>"),
                    (b"0 0 1 rg 20 20 30 30 re f BT /Me 10 Tf 60 60 Td (a) Tj ET",
                     "<< /Font << /Me %d 0 R >> >>" % font)])


class Fixtures:
    """The documents, written once: name -> (path, kinds of its pages in order)."""
    folder = None
    documents = {}
    pictures = {}  # (name, tool, path) -> picture files

    @classmethod
    def make(cls):
        if cls.folder:
            return
        cls.folder = tempfile.mkdtemp(prefix="orvane-pdf-oracle-")
        # LibreOffice takes longest to start, so it writes its document while the others are made.
        office = None
        if shutil.which("soffice"):
            source = os.path.join(cls.folder, "truetype.fodt")
            with open(source, "w", encoding="utf-8") as f:
                f.write(flat_odt())
            profile = os.path.join(cls.folder, "profile")
            office = subprocess.Popen(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
                                       "--convert-to", "pdf", "--outdir", cls.folder, source],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        source = os.path.join(cls.folder, "pages.ps")
        with open(source, "wb") as f:
            f.write(b"%!PS\n" + TYPE3_FONT + b"".join(body + b"\nshowpage\n" for _, body in PS_PAGES))
        # PDF 1.1 has no shadings: ghostscript paints them into images there.
        for name, kinds, options in (("type1", {"fonts": "type1", "shading": "image"}, ["-dCompatibilityLevel=1.1"]),
                                     ("cff", {"fonts": "cff"}, [])):
            out = os.path.join(cls.folder, name + ".pdf")
            ghostscript(source, out, *options)
            cls.documents[name] = (out, [kinds.get(k, k) for k, _ in PS_PAGES])
        source = os.path.join(cls.folder, "standard.ps")
        with open(source, "wb") as f:
            f.write(STANDARD_PAGE)
        out = os.path.join(cls.folder, "standard.pdf")
        ghostscript(source, out, "-dEmbedAllFonts=false")
        cls.documents["standard"] = (out, ["standard"])
        cls.documents["images"] = (write_images(cls.folder), ["image", "image"])
        if office:
            if office.wait(timeout=240) != 0:
                raise AssertionError("soffice could not write the TrueType document")
            cls.documents["truetype"] = (os.path.join(cls.folder, "truetype.pdf"), ["truetype"])

    @classmethod
    def pictures_of(cls, name, tool, path=None):
        """The page pictures of document name drawn by tool ("ours", "pdftoppm", "mutool"), in
        page order; path replaces the document's own file (its encrypted copies)."""
        key = (name, tool, path)
        if key in cls.pictures:
            return cls.pictures[key]
        document, kinds = cls.documents[name]
        path = path or document
        stem = os.path.join(cls.folder, "%s-%s-%d" % (name, tool, len(cls.pictures)))
        if tool == "ours":
            run([RENDER, path, "1-%d" % len(kinds), str(DPI), stem + "-%d.png"])
        elif tool == "pdftoppm":
            run(["pdftoppm", "-r", str(DPI), "-png", path, stem])
        else:
            run(["mutool", "draw", "-q", "-r", str(DPI), "-o", stem + "-%d.png", path])
        found = sorted(glob.glob(stem + "-*.png"), key=lambda p: int(re.search(r"-(\d+)\.png$", p).group(1)))
        if len(found) != len(kinds):
            raise AssertionError("%s drew %d pages of %s, not %d" % (tool, len(found), name, len(kinds)))
        cls.pictures[key] = found
        return found


BLURRED = {}


def blurred(path):
    if path not in BLURRED:
        BLURRED[path] = Image.open(path).convert("RGB").filter(ImageFilter.BoxBlur(2))
    return BLURRED[path]


def mean(image):
    return sum(ImageStat.Stat(image).mean) / 3


def compare(ours, theirs):
    """(mean absolute difference per pixel and colour sample after a 2-pixel box blur, the
    reference's mean difference from white). Our picture puts the page's bottom edge on its
    last row, the references its top edge on the first, so where the sizes differ by a row the
    better of the two placements counts."""
    a, b = blurred(ours), blurred(theirs)
    if abs(a.width - b.width) > 1 or abs(a.height - b.height) > 1:
        raise AssertionError("picture sizes differ: %s and %s" % (a.size, b.size))
    width, height = min(a.width, b.width), min(a.height, b.height)
    reference = b.crop((0, 0, width, height))
    best = min(mean(ImageChops.difference(a.crop((0, dy, width, height + dy)), reference))
               for dy in range(0, a.height - height + 1))
    return best, 255 - mean(reference)


def reference_words(path, page):
    """(text, xMin) of the words pdftotext -bbox finds on page."""
    out = run(["pdftotext", "-q", "-bbox", "-f", str(page), "-l", str(page), path, "-"]).stdout.decode("utf-8")
    return [(html.unescape(m.group(2)), float(m.group(1)))
            for m in re.finditer(r'<word xMin="([-\d.]+)"[^>]*>([^<]*)</word>', out)]


def our_words(path, page, errors=None):
    out = os.path.join(Fixtures.folder, "words-%d.txt" % page)
    result = subprocess.run([RENDER, "--words", path, str(page), out], capture_output=True, timeout=60)
    if errors is not None:
        errors.append(result.stderr.decode("utf-8", "replace"))
    if result.returncode != 0:
        raise AssertionError("--words failed on page %d of %s: %s" % (page, path, result.stderr))
    words = []
    with open(out, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(" ", 4)
            if len(fields) == 5:
                words.append((fields[4], float(fields[0])))
    return words


def encrypted_copies(name):
    """qpdf copies of document name with an empty user password: RC4 (40- and 128-bit keys) and
    AES-128."""
    path, _ = Fixtures.documents[name]
    copies = []
    for method, options in (("rc4-40", ["40"]), ("rc4", ["128", "--use-aes=n"]), ("aes", ["128", "--use-aes=y"])):
        out = os.path.join(Fixtures.folder, "%s-%s.pdf" % (name, method))
        if not os.path.exists(out):
            run(["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner"] + options + ["--", path, out])
        copies.append(out)
    return copies


def tearDownModule():
    if Fixtures.folder:
        shutil.rmtree(Fixtures.folder, ignore_errors=True)


class WholePages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("gs", "pdftoppm", "mutool", "qpdf", "img2pdf", "pdftotext", "pdffonts"):
            if not shutil.which(tool):
                raise unittest.SkipTest(tool + " is not installed")
        Fixtures.make()

    def test_documents_hold_the_intended_fonts(self):
        wanted = {"type1": "Type 1 ", "cff": "Type 1C", "truetype": "TrueType", "standard": "Type 1 "}
        for name, kind in wanted.items():
            if name not in Fixtures.documents:
                continue
            fonts = run(["pdffonts", Fixtures.documents[name][0]]).stdout.decode()
            lines = fonts.splitlines()[2:]
            self.assertTrue(lines, name)
            embedded = "no" if name == "standard" else "yes"
            for line in lines:
                if "Type 3" in line:
                    continue
                self.assertIn(kind, line, name + "\n" + fonts)
                self.assertRegex(line, r"\s%s\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$" % embedded, name + "\n" + fonts)
        for name in ("type1", "cff"):
            self.assertIn("Type 3", run(["pdffonts", Fixtures.documents[name][0]]).stdout.decode(), name)

    def test_pages_match_both_references(self):
        failures = []
        for name, (path, kinds) in Fixtures.documents.items():
            ours = Fixtures.pictures_of(name, "ours")
            for tool in ("pdftoppm", "mutool"):
                theirs = Fixtures.pictures_of(name, tool)
                for page, kind in enumerate(kinds):
                    difference, ink = compare(ours[page], theirs[page])
                    bound = SHARE.get(kind, DEFAULT_SHARE) * ink + CONSTANT
                    sys.stderr.write("%s page %d (%s) against %s: difference %.2f, bound %.2f%s\n" % (
                        name, page + 1, kind, tool, difference, bound, "" if kind in JUDGED else ", not judged"))
                    if kind not in JUDGED:
                        continue
                    if difference > bound:
                        failures.append("%s page %d (%s) against %s: %.2f > %.2f" % (
                            name, page + 1, kind, tool, difference, bound))
        self.assertEqual(failures, [])

    def test_no_page_is_blank(self):
        for name, (path, kinds) in Fixtures.documents.items():
            for page, picture in enumerate(Fixtures.pictures_of(name, "ours")):
                image = Image.open(picture).convert("L")
                self.assertIsNotNone(ImageChops.invert(image).getbbox(), "%s page %d" % (name, page + 1))
                self.assertGreater(255 - ImageStat.Stat(image).mean[0], 0.5, "%s page %d" % (name, page + 1))

    def test_encrypted_copies_draw_the_same_pages(self):
        for name in ("cff", "truetype", "images"):
            if name not in Fixtures.documents:
                continue
            plain = Fixtures.pictures_of(name, "ours")
            for copy in encrypted_copies(name):
                pictures = Fixtures.pictures_of(name, "ours", copy)
                for page, (a, b) in enumerate(zip(plain, pictures)):
                    difference = ImageChops.difference(Image.open(a).convert("RGB"), Image.open(b).convert("RGB"))
                    self.assertIsNone(difference.getbbox(), "%s page %d" % (copy, page + 1))

    def test_word_boxes_match_pdftotext(self):
        for name, (path, kinds) in Fixtures.documents.items():
            copies = encrypted_copies(name) if name in ("cff", "truetype") else []
            for page in range(1, len(kinds) + 1):
                expected = reference_words(path, page)
                for source in [path] + copies:
                    found = our_words(source, page)
                    unmatched = list(found)
                    missing = []
                    for text, x in expected:
                        match = next((w for w in unmatched if w[0] == text and abs(w[1] - x) <= WORD_DISTANCE), None)
                        if match:
                            unmatched.remove(match)
                        else:
                            missing.append((text, x))
                    self.assertLessEqual(len(missing), (1 - WORD_SHARE) * len(expected),
                                         "%s page %d: %s not in %s" % (source, page, missing, found))

    def test_content_drawing_itself_ends_with_the_nesting_error(self):
        path = os.path.join(Fixtures.folder, "self-drawing.pdf")
        write_self_drawing(path)
        errors = []
        our_words(path, 1, errors)
        self.assertIn("page 1: Rendering exception: ", errors[0])
        stem = os.path.join(Fixtures.folder, "self-drawing")
        run([RENDER, path, "1-2", str(DPI), stem + "-%d.png"])
        for page in (1, 2):
            image = Image.open("%s-%d.png" % (stem, page)).convert("RGB")
            # The blue square drawn before the endless nesting stays (35, 35 points up).
            x = y = round(35 * DPI / 72)
            self.assertEqual(image.getpixel((x, image.height - 1 - y)), (0, 0, 255), "page %d" % page)


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
