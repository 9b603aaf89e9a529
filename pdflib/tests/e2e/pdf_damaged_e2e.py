#!/usr/bin/python3
"""End-to-end test of damaged files against the peer readers: the one-page files of
`make_hostile_pdfs.py damaged` (stream lengths that are wrong, a stream without "endstream",
objects nested 100,000 deep, a cross-reference generation that is not the object's, RC4 with a
negative key length). orvane-pdf-text reads the words of the page through both roads of the
library (direct access, and the whole-file load of the PDF window) as a peer reads them: poppler
(pdftotext), or MuPDF where poppler reads nothing. orvane-pdf-render draws the text where the
peer that reads it draws it (pdftoppm or mutool), and gives no picture of a page no peer reads.
A page whose content cannot be read is told apart from an empty one by both tools.

usage: pdf_damaged_e2e.py <orvane-pdf-text> <orvane-pdf-render> [<test case>...]
Runs the named test cases (both when none is named). Exits with SKIPPED when a peer reader that
DamagedFilesReadAsThePeersReadThem needs is not installed; UnreadablePagesAreNotEmptyOnes needs
none, so it is registered on its own and never skipped.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
from make_hostile_pdfs import content_astray, damaged_files, pdf_file, text_page  # noqa: E402

TEXT = RENDER = None
DPI = 72
# The exit status ctest takes for a skipped test (the test's SKIP_RETURN_CODE).
SKIPPED = 77


def words(command):
    done = subprocess.run(command, capture_output=True, timeout=120)
    return done.stdout.decode("utf-8", "replace").split()


def ink(path):
    """The count of dark pixels of a picture and the box around them (None when none)."""
    gray = Image.open(path).convert("L")
    dark = gray.point(lambda v: 255 if v < 128 else 0)
    return dark.histogram()[255], dark.getbbox()


class DamagedFilesReadAsThePeersReadThem(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def peer_reading(self, pdf, name):
        """(the peer's words, the peer's picture) of the first peer that reads a word; ([], None)
        when neither does."""
        poppler = words(["pdftotext", "-q", pdf, "-"])
        if poppler:
            out = os.path.join(self.dir, name + "-pdftoppm")
            subprocess.run(["pdftoppm", "-q", "-r", str(DPI), "-png", "-singlefile", pdf, out], check=True, timeout=120)
            return poppler, out + ".png"
        mupdf = words(["mutool", "draw", "-q", "-F", "txt", pdf, "1"])
        if mupdf:
            out = os.path.join(self.dir, name + "-mutool.png")
            subprocess.run(["mutool", "draw", "-q", "-r", str(DPI), "-o", out, pdf, "1"], check=True, timeout=120,
                           stderr=subprocess.DEVNULL)
            return mupdf, out
        return [], None

    def test_each_damaged_file(self):
        read = 0
        for name, data in damaged_files().items():
            with self.subTest(name):
                pdf = os.path.join(self.dir, name + ".pdf")
                with open(pdf, "wb") as f:
                    f.write(data)
                expected, picture = self.peer_reading(pdf, name)
                self.assertEqual(words([TEXT, pdf, "1", "0"]), expected, "direct access")
                self.assertEqual(words([TEXT, "--loaded", pdf, "1", "0"]), expected, "whole-file load")
                ours = os.path.join(self.dir, name + "-ours.png")
                drawn = subprocess.run([RENDER, pdf, "1", str(DPI), ours], capture_output=True, timeout=120)
                if not expected:
                    self.assertNotEqual(drawn.returncode, 0, "a picture of a page no peer reads")
                    self.assertFalse(os.path.exists(ours))
                    continue
                read += 1
                self.assertEqual(drawn.returncode, 0, drawn.stderr)
                (count, box), (peer_count, peer_box) = ink(ours), ink(picture)
                self.assertGreater(peer_count, 100)
                self.assertTrue(0.6 * peer_count <= count <= 1.6 * peer_count, (count, peer_count))
                self.assertIsNotNone(box)
                for ours_side, peer_side in zip(box, peer_box):
                    self.assertLessEqual(abs(ours_side - peer_side), 8, (box, peer_box))
        # The stream faults, the generation and the encryption are read; the nesting is not.
        self.assertGreaterEqual(read, 7)


class UnreadablePagesAreNotEmptyOnes(unittest.TestCase):
    def test_each_tool_tells_them_apart(self):
        empty = text_page(contents=b"[]")
        cases = {"empty": (pdf_file(empty), True), "content astray": (content_astray(), False)}
        with tempfile.TemporaryDirectory() as folder:
            for name, (data, readable) in cases.items():
                with self.subTest(name):
                    pdf = os.path.join(folder, "page.pdf")
                    with open(pdf, "wb") as f:
                        f.write(data)
                    for road in ([], ["--loaded"]):
                        text = subprocess.run([TEXT] + road + [pdf, "1", "0"], capture_output=True, timeout=120)
                        self.assertEqual(text.stdout, b"", road)
                        self.assertEqual(text.returncode, 0 if readable else 5, road)
                        if not readable:
                            self.assertEqual(text.stderr, b"page 1: Page content cannot be read\n", road)
                    picture = os.path.join(folder, "page.png")
                    drawn = subprocess.run([RENDER, pdf, "1", str(DPI), picture], capture_output=True, timeout=120)
                    self.assertEqual(drawn.returncode == 0, readable, drawn.stderr)
                    self.assertEqual(os.path.exists(picture), readable)
                    if os.path.exists(picture):
                        os.remove(picture)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TEXT, RENDER = sys.argv[1], sys.argv[2]
    cases = sys.argv[3:] or [DamagedFilesReadAsThePeersReadThem.__name__, UnreadablePagesAreNotEmptyOnes.__name__]
    if DamagedFilesReadAsThePeersReadThem.__name__ in cases:
        for tool in ("pdftotext", "pdftoppm", "mutool"):
            if not shutil.which(tool):
                print("%s is not installed: skipped" % tool)
                sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1] + cases)
