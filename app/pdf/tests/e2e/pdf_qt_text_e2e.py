#!/usr/bin/python3
"""End-to-end test of the page text of a PDF file Qt writes (write_qt_pdf: QPdfWriter drawing a
heading and two paragraphs of Italian text that wrap over several lines). Qt sets every line as
a text object of its own and maps its blank glyph to a tab: the page must read paragraph by
paragraph, words parted by blanks, every word box placed.

usage: pdf_qt_text_e2e.py <orvane-pdf-pages> <write_qt_pdf>
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
WRITER = None


class QtWrittenPage(unittest.TestCase):
    def test_reads_paragraph_by_paragraph_with_blanks_between_words(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "qt.pdf")
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            written = subprocess.run([WRITER, path], stdout=subprocess.PIPE, env=env, timeout=120, check=True)
            expected = written.stdout.decode("utf-8").splitlines()
            pages = subprocess.run([TOOL, path, "72", "--no-engine"], stdout=subprocess.PIPE, timeout=120)
        self.assertEqual(pages.returncode, 0)
        paragraphs, words = [], []
        for line in pages.stdout.decode("utf-8").split("\n"):
            fields = line.split(" ")
            if fields[0] == "para":
                paragraphs.append(" ".join(fields[3:]))
            elif fields[0] == "word":
                words.append(" ".join(fields[9:]))
        self.assertEqual(len(expected), 3)
        self.assertEqual(paragraphs, expected)
        self.assertEqual(words, " ".join(expected).split())


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    WRITER = sys.argv.pop(1)
    unittest.main()
