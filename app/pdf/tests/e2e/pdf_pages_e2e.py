#!/usr/bin/python3
"""End-to-end test of orvane-pdf-pages: a three-page document written by ghostscript, its second
page turned by qpdf, read through the PDF window's document worker with and without the engine
library and from qpdf's AES-128 copy. Every page must come, with the words pdftotext reads and
word rectangles lying over pdftotext's word boxes scaled to the picture.

usage: pdf_pages_e2e.py <orvane-pdf-pages>
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
from make_hostile_pdfs import content_astray  # noqa: E402

TOOL = None
DPI = 96

# Each page: its lines from the top, then its number alone near the bottom, which the page
# text clean-up takes away.
LINES = [
    "Page {n} begins here with plain words for the reader.",
    "The reader marks every word while the voice speaks it.",
    "Numbers like 3.14 and 2,718 stay beside (bracketed) words;",
    "and the paragraph ends on this line.",
]


def run(args, timeout=120):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def postscript_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def make_document(path):
    program = ["/Helvetica findfont 13 scalefont setfont"]
    for n in (1, 2, 3):
        for k, line in enumerate(LINES):
            program.append("60 %d moveto %s show" % (520 - 20 * k, postscript_string(line.format(n=n))))
        program.append("200 40 moveto (%d) show showpage" % n)
    result = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a5",
                  "-o", path, "-c", " ".join(program)])
    assert result.returncode == 0, result.stderr


def parse_output(text):
    """{page: {"picture": (w, h), "paras": [...], "words": [(para, start, end, l, t, r, b, word)]}} and
    the order in which the pages came."""
    pages, order = {}, []
    for line in text.splitlines():
        kind, rest = line.split(" ", 1)
        if kind == "page":
            m = re.fullmatch(r"(\d+) picture (\d+) (\d+)", rest)
            assert m, line
            page = int(m.group(1))
            order.append(page)
            pages[page] = {"picture": (int(m.group(2)), int(m.group(3))), "paras": [], "words": []}
        elif kind == "para":
            page, index, para = (rest.split(" ", 2) + [""])[:3]
            assert int(index) == len(pages[int(page)]["paras"]), line
            pages[int(page)]["paras"].append(para)
        elif kind == "word":
            fields = (rest.split(" ", 8) + [""])[:9]
            pages[int(fields[0])]["words"].append(tuple(int(f) for f in fields[1:8]) + (fields[8],))
        else:
            raise AssertionError("unknown line: " + line)
    return pages, order


def reference_boxes(path, page, password=None):
    """pdftotext's words of a page with their boxes, in points on the page as shown."""
    args = ["pdftotext", "-q", "-bbox", "-f", str(page), "-l", str(page)]
    if password is not None:
        args += ["-upw", password]
    out = run(args + [path, "-"]).stdout.decode("utf-8")
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out):
        words.append((float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)), m.group(5)))
    return words


def shown_size(path, page):
    """The page's size in points as shown, its rotation applied (pdfinfo's size is the unturned box)."""
    out = run(["pdfinfo", "-f", str(page), "-l", str(page), path]).stdout.decode("utf-8")
    size = re.search(r"Page +%d size: +([\d.]+) x ([\d.]+)" % page, out)
    rot = re.search(r"Page +%d rot: +(\d+)" % page, out)
    width, height = float(size.group(1)), float(size.group(2))
    return (height, width) if int(rot.group(1)) % 180 else (width, height)


def unescape(word):
    return word.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')


def without_page_number(words):
    """The words as the clean-up leaves them: a number ending the page is its page number."""
    return words[:-1] if words and words[-1].isdigit() else words


class PdfPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="pdf_pages_e2e_")
        cls.plain = os.path.join(cls.folder, "plain.pdf")
        cls.turned = os.path.join(cls.folder, "turned.pdf")
        cls.aes = os.path.join(cls.folder, "aes.pdf")
        make_document(cls.plain)
        result = run(["qpdf", "--rotate=+90:2", cls.plain, cls.turned])
        assert result.returncode == 0, result.stderr
        result = run(["qpdf", "--encrypt", "utente", "padrone", "128", "--use-aes=y", "--", cls.turned, cls.aes])
        assert result.returncode == 0, result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def pages(self, path, *extra):
        result = run([TOOL, path, str(DPI)] + list(extra))
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return parse_output(result.stdout.decode("utf-8"))

    def check_against_pdftotext(self, pages, order, password=None):
        self.assertEqual(order, [1, 2, 3])
        scale = DPI / 72.0
        for page in (1, 2, 3):
            got = pages[page]
            shown_width, shown_height = shown_size(self.turned, page)
            width, height = got["picture"]
            self.assertLessEqual(abs(width - shown_width * scale), 1, (page, got["picture"]))
            self.assertLessEqual(abs(height - shown_height * scale), 1, (page, got["picture"]))

            reference = reference_boxes(self.aes if password else self.turned, page, password)
            expected = without_page_number([unescape(w[4]) for w in reference])
            self.assertTrue(expected, page)
            self.assertEqual(" ".join(got["paras"]).split(), expected, page)
            self.assertEqual([w[7] for w in got["words"]], expected, page)

            for (para, start, end, left, top, right, bottom, word), box in zip(got["words"], reference):
                where = (page, word, (left, top, right, bottom), box)
                # Placed in its paragraph at the word itself.
                self.assertEqual(got["paras"][para][start - 1:end], word, where)
                # On the picture, and over pdftotext's box: each one's centre inside the other.
                self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height, where)
                x1, y1, x2, y2 = (v * scale for v in box[:4])
                self.assertTrue(x1 - 2 <= (left + right) / 2 <= x2 + 2, where)
                self.assertTrue(y1 - 2 <= (top + bottom) / 2 <= y2 + 2, where)
                self.assertTrue(left - 2 <= (x1 + x2) / 2 <= right + 2, where)
                self.assertTrue(top - 2 <= (y1 + y2) / 2 <= bottom + 2, where)

    def test_every_page_with_the_engine(self):
        self.check_against_pdftotext(*self.pages(self.turned))

    def test_every_page_without_the_engine(self):
        pages, order = self.pages(self.turned, "--no-engine")
        self.check_against_pdftotext(pages, order)
        self.assertEqual(pages, self.pages(self.turned)[0])

    def test_aes_copy_with_its_user_password(self):
        self.check_against_pdftotext(*self.pages(self.aes, "utente"), password="utente")
        self.assertEqual(self.pages(self.aes, "utente")[0], self.pages(self.turned)[0])

    def test_pictures_are_written_at_the_reported_size(self):
        folder = os.path.join(self.folder, "pictures")
        os.makedirs(folder, exist_ok=True)
        pages, _ = self.pages(self.turned, "--pictures", folder)
        for page in (1, 2, 3):
            with open(os.path.join(folder, "page-%d.png" % page), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", page)
            self.assertEqual(struct.unpack(">II", head[16:24]), pages[page]["picture"], page)

    def test_a_page_that_cannot_be_drawn_is_not_made(self):
        path = os.path.join(self.folder, "astray.pdf")
        with open(path, "wb") as f:
            f.write(content_astray())
        written = os.path.join(self.folder, "astray.txt")
        for engine in ([], ["--no-engine"]):
            # Into a pipe and into a file: the tool writes its output differently to each.
            piped = run([TOOL, path, str(DPI)] + engine)
            with open(written, "wb") as out:
                filed = subprocess.run([TOOL, path, str(DPI)] + engine, stdout=out, stderr=subprocess.PIPE,
                                       timeout=120)
            for result in (piped, filed):
                self.assertEqual(result.returncode, 2, (engine, result.stderr))
                self.assertEqual(result.stderr, b"1 page(s) could not be made\n", engine)
            self.assertEqual(piped.stdout, b"", engine)
            self.assertEqual(os.path.getsize(written), 0, engine)

    def test_exit_status(self):
        missing = os.path.join(self.folder, "missing.pdf")
        damaged = os.path.join(self.folder, "damaged.pdf")
        with open(damaged, "wb") as f:
            f.write(b"%PDF-1.4\nnot a document\n")
        cases = [
            ([self.aes, str(DPI)], 4),
            ([self.aes, str(DPI), "sbagliata"], 4),
            ([self.aes, str(DPI), "--no-engine"], 4),
            ([missing, str(DPI)], 1),
            ([damaged, str(DPI)], 1),
            ([self.plain], 3),
            ([self.plain, "zero"], 3),
            ([self.plain, "0"], 3),
        ]
        for args, status in cases:
            result = run([TOOL] + args)
            self.assertEqual(result.returncode, status, args)
            self.assertEqual(result.stdout, b"", args)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
