#!/usr/bin/python3
"""End-to-end test of orvane-pdf-text: a several-page document is written by LibreOffice, copied
by qpdf with AES-128 encryption, and the words of every page compared with pdftotext's; so are
those of a file written here in an embedded TrueType font shown through two-byte Identity-H codes
with kerning numbers in its TJ arrays; damaged page trees must answer quickly.

usage: pdf_text_e2e.py <orvane-pdf-text>
"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import pdfwrite  # noqa: E402

TOOL = None

PARAGRAPHS = [
    ["Reading aloud starts with the first paragraph of the page.",
     "Orvane marks every word while the voice speaks it, 1234 times a day."],
    ["The second page holds numbers like 3.14 and 2,718 beside plain words.",
     "Quotes (in brackets) and commas, semicolons; colons: all stay."],
    ["Pagina tre: una voce italiana legge anche questo testo.",
     "The last page ends here."],
]


def flat_odt(pages):
    """A flat ODF text document, each inner list on a page of its own."""
    body = []
    for number, paragraphs in enumerate(pages):
        for index, text in enumerate(paragraphs):
            style = ' text:style-name="Break"' if number and not index else ""
            body.append("<text:p%s>%s</text:p>" % (style, text))
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="Break" style:family="paragraph">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>%s</office:text></office:body>
</office:document>
""" % "\n".join(body)


def run(args, timeout=60):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def page_count(path, password=None):
    args = ["qpdf", "--show-npages", path]
    if password is not None:
        args.insert(1, "--password=" + password)
    return int(run(args).stdout)


def reference_words(path, page, password=None):
    args = ["pdftotext", "-q", "-enc", "UTF-8", "-f", str(page), "-l", str(page)]
    if password is not None:
        args += ["-upw", password] if password != "owner" else ["-opw", password]
    return run(args + [path, "-"]).stdout.decode("utf-8").split()


def tool_words(path, page, option=0, password=None):
    args = [TOOL, path, str(page), str(option)] + ([password] if password is not None else [])
    result = run(args)
    return result.returncode, result.stdout.decode("utf-8").split()


def box_words(output):
    """The quoted words of word-box lines."""
    words = []
    for line in output.decode("utf-8").split("\r\n"):
        last = line.rfind('"')
        first = line.rfind(',"', 0, last)
        if first >= 0 and last > first + 2:
            words += line[first + 2:last].split()
    return words


class Fixtures:
    folder = None
    plain = None

    @classmethod
    def make(cls):
        if cls.folder:
            return
        cls.folder = tempfile.mkdtemp(prefix="orvane-pdf-text-")
        source = os.path.join(cls.folder, "document.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(flat_odt(PARAGRAPHS))
        profile = os.path.join(cls.folder, "profile")
        run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
             "--convert-to", "pdf", "--outdir", cls.folder, source], timeout=240)
        cls.plain = os.path.join(cls.folder, "document.pdf")

    @classmethod
    def encrypted(cls, name, user, object_streams):
        path = os.path.join(cls.folder, name)
        if not os.path.exists(path):
            args = ["qpdf", "--encrypt", user, "owner", "128", "--use-aes=y", "--"]
            if object_streams:
                args.insert(1, "--object-streams=generate")
            subprocess.run(args + [cls.plain, path], check=True)
        return path


class GeneratedDocument(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("soffice"):
            raise unittest.SkipTest("soffice is not installed")
        Fixtures.make()

    def compare_every_page(self, path, password=None):
        pages = page_count(path, password)
        self.assertEqual(pages, len(PARAGRAPHS))
        for page in range(1, pages + 1):
            expected = reference_words(path, page, password)
            self.assertTrue(expected, "pdftotext read nothing on page %d" % page)
            for option in (0, 4):
                status, words = tool_words(path, page, option, password)
                if option == 4:
                    args = [TOOL, path, str(page), "4"] + ([password] if password is not None else [])
                    words = box_words(run(args).stdout)
                self.assertEqual(status, 0)
                self.assertEqual(words, expected, "page %d, option %d" % (page, option))
        status, _ = tool_words(path, pages + 1, 0, password)
        self.assertEqual(status, 2)

    def test_plain_document(self):
        self.compare_every_page(Fixtures.plain)

    def test_aes_copy_with_user_password(self):
        self.compare_every_page(Fixtures.encrypted("user.pdf", "user", False), "user")

    def test_aes_copy_with_owner_password(self):
        self.compare_every_page(Fixtures.encrypted("user.pdf", "user", False), "owner")

    def test_aes_copy_with_empty_user_password_and_object_streams(self):
        self.compare_every_page(Fixtures.encrypted("empty.pdf", "", True), None)

    def test_wrong_password_is_refused(self):
        path = Fixtures.encrypted("user.pdf", "user", False)
        for password in (None, "wrong", "User"):
            args = [TOOL, path, "1", "0"] + ([password] if password is not None else [])
            result = run(args)
            self.assertEqual(result.returncode, 1, password)
            self.assertEqual(result.stderr.strip(), b"BadPassword")


def stream(data, extra=b""):
    return pdfwrite.stream(zlib.compress(data), after=b" /Filter /FlateDecode" + extra)


class TrueTypeFont:
    """The glyph of each character (the Windows Unicode cmap, format 4) and the advance widths
    of a TrueType file, read with no library beyond the standard one."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        count = struct.unpack(">H", self.data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag] = offset
        self.units = struct.unpack(">H", self.data[self.tables[b"head"] + 18:self.tables[b"head"] + 20])[0]
        self.metrics = struct.unpack(">H", self.data[self.tables[b"hhea"] + 34:self.tables[b"hhea"] + 36])[0]
        self.glyphs = self.read_cmap()

    def read_cmap(self):
        base = self.tables[b"cmap"]
        for i in range(struct.unpack(">H", self.data[base + 2:base + 4])[0]):
            platform, encoding, offset = struct.unpack(">HHI", self.data[base + 4 + 8 * i:base + 12 + 8 * i])
            table = base + offset
            if (platform, encoding) == (3, 1) and struct.unpack(">H", self.data[table:table + 2])[0] == 4:
                break
        else:
            raise ValueError("no Unicode cmap of format 4")
        segments = struct.unpack(">H", self.data[table + 6:table + 8])[0] // 2
        def array(start):
            return struct.unpack(">%dH" % segments, self.data[start:start + 2 * segments])
        ends = array(table + 14)
        starts = array(table + 16 + 2 * segments)
        deltas = array(table + 16 + 4 * segments)
        range_at = table + 16 + 6 * segments
        ranges = array(range_at)
        glyphs = {}
        for s, (first, last, delta, rng) in enumerate(zip(starts, ends, deltas, ranges)):
            for code in range(first, min(last, 0xFFFE) + 1):
                if rng == 0:
                    glyphs[chr(code)] = (code + delta) & 0xFFFF
                else:
                    at = range_at + 2 * s + rng + 2 * (code - first)
                    glyph = struct.unpack(">H", self.data[at:at + 2])[0]
                    glyphs[chr(code)] = (glyph + delta) & 0xFFFF if glyph else 0
        return glyphs

    def width(self, glyph):
        """The advance of glyph in thousandths of the em."""
        at = self.tables[b"hmtx"] + 4 * min(glyph, self.metrics - 1)
        return round(struct.unpack(">H", self.data[at:at + 2])[0] * 1000 / self.units)


# Lines of each page; within a word the TJ arrays hold small kerns that join its letters, and
# between words either a blank glyph or, with no blank at all, a wide negative kern.
KERNED_PAGES = [
    ["Kerning numbers sit between the letters of every word.",
     "Wide gaps alone part these words here."],
    ["Zwei Seiten: the second page speaks of 42 apples.",
     "AVATAR WAVE Toyota LT Yo keep their pairs close."],
    ["The third page closes the justified text."],
]


def kerned_show(font, line, wide_gaps):
    """The TJ array of a line: two-byte glyph codes with kerns inside words and, when wide_gaps
    is set, a kern of -600 in place of every blank."""
    items = []
    for index, word in enumerate(line.split(" ")):
        if index:
            items.append(b"-600" if wide_gaps else b"<%04X> 15" % font.glyphs[" "])
        for place, char in enumerate(word):
            items.append(b"<%04X>" % font.glyphs[char])
            if place + 1 < len(word):
                items.append(b"%d" % (-40, 25, -10)[(index + place) % 3])
    return b"[" + b" ".join(items) + b"] TJ"


def identity_h_file(font_path):
    font = TrueTypeFont(font_path)
    used = sorted({c for page in KERNED_PAGES for line in page for c in line})
    page_objects = []
    first_page = 8
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Count %d /Kids [%s] >>"
               % (len(KERNED_PAGES), b" ".join(b"%d 0 R" % (first_page + 2 * i) for i in range(len(KERNED_PAGES)))),
               b"<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /Identity-H"
               b" /DescendantFonts [4 0 R] /ToUnicode 7 0 R >>",
               b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Embedded /CIDToGIDMap /Identity"
               b" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               b" /FontDescriptor 5 0 R /DW 1000 /W [%s] >>"
               % b" ".join(b"%d [%d]" % (font.glyphs[c], font.width(font.glyphs[c])) for c in used),
               b"<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontBBox [-600 -300 2000 1000]"
               b" /ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
               stream(font.data, b" /Length1 %d" % len(font.data))]
    mappings = b"\n".join(b"<%04X> <%04X>" % (font.glyphs[c], ord(c)) for c in used)
    objects.append(stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                          b"/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          b"/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                          b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                          b"%d beginbfchar\n%s\nendbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end"
                          % (len(used), mappings)))
    for number, lines in enumerate(KERNED_PAGES):
        content = b"BT /F1 14 Tf 72 720 Td 20 TL\n"
        for place, line in enumerate(lines):
            content += kerned_show(font, line, wide_gaps=(number + place) % 2 == 1) + b" T*\n"
        content += b"ET"
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
                       b" /Contents %d 0 R >>" % (first_page + 2 * number + 1))
        objects.append(stream(content))
    return pdfwrite.pdf_file(objects, "1.4")


class KernedIdentityHDocument(unittest.TestCase):
    def test_every_page_gives_pdftotext_words(self):
        font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        if not os.path.exists(font_path):
            raise unittest.SkipTest("fonts-dejavu is not installed")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "kerned.pdf")
            with open(path, "wb") as f:
                f.write(identity_h_file(font_path))
            self.assertEqual(page_count(path), len(KERNED_PAGES))
            for page, lines in enumerate(KERNED_PAGES, 1):
                expected = reference_words(path, page)
                # The reference itself reads the words as written, so the file is what it claims.
                self.assertEqual(expected, " ".join(lines).split(), "pdftotext, page %d" % page)
                status, words = tool_words(path, page, 0)
                self.assertEqual(status, 0)
                self.assertEqual(words, expected, "page %d" % page)


def damaged_file(kids_cycle):
    """A page tree whose root lists itself among its kids, or whose page's /Parent chain
    runs in a circle; both claim far more pages than there are."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>"]
    if kids_cycle:
        objects.append("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1000000 >>")
        objects.append("<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>")
    else:
        objects.append("<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>")
        objects.append("<< /Type /Page /Parent 4 0 R /Contents 5 0 R >>")
    objects.append("<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>")
    content = b"BT /F1 12 Tf 72 700 Td (Cycle) Tj ET"
    return pdfwrite.pdf_file([body.encode() for body in objects] + [pdfwrite.stream(content)], "1.4")


class DamagedTrees(unittest.TestCase):
    def test_cycles_answer_within_a_second(self):
        with tempfile.TemporaryDirectory() as folder:
            for kids_cycle in (True, False):
                path = os.path.join(folder, "cycle.pdf")
                with open(path, "wb") as f:
                    f.write(damaged_file(kids_cycle))
                for page in (1, 2, 999999):
                    for option in (0, 4):
                        # A walk that went round the cycle, or counted to the million pages the
                        # tree claims, would take seconds of the processor. The tool's own
                        # processor time is bounded, not the wall clock, which a busy machine
                        # stretches at will; a page takes some 0.06 s of it.
                        before = resource.getrusage(resource.RUSAGE_CHILDREN)
                        result = run([TOOL, path, str(page), str(option)], timeout=10)
                        after = resource.getrusage(resource.RUSAGE_CHILDREN)
                        used = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
                        self.assertLess(used, 1.0, (kids_cycle, page, option))
                        self.assertIn(result.returncode, (0, 2), (kids_cycle, page, option))
                        if page == 1:
                            self.assertEqual(result.returncode, 0)


class Usage(unittest.TestCase):
    def test_bad_usage_exits_3(self):
        for args in ([], ["a.pdf"], ["a.pdf", "x", "0"], ["a.pdf", "1", "y"], ["a.pdf", "1", "0", "p", "extra"]):
            self.assertEqual(run([TOOL] + args).returncode, 3, args)

    def test_missing_file_exits_1(self):
        result = run([TOOL, "/tmp/orvane-no-such-file.pdf", "1", "0"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.strip(), b"FileNotFound")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    try:
        unittest.main(verbosity=2)
    finally:
        if Fixtures.folder:
            shutil.rmtree(Fixtures.folder, ignore_errors=True)
