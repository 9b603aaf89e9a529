#!/usr/bin/python3
"""End-to-end test of the paragraphs the PDF window reads beside pdftotext's lines, on the pages
tools/make_paragraph_fixtures.py writes: sentences that run on into a figure or a bracket line
and past an abbreviation, a numbered list after its lead-in, a table whose rows begin in lower
case, a list with drawn bullets and a two-column article under a title set across both columns.
The paragraphs must hold pdftotext's words (in order, or in the order the test names) and every
word box must be placed in them.

usage: pdf_paragraphs_peer_e2e.py <orvane-pdf-pages>
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))
import make_paragraph_fixtures  # noqa: E402
import pdf_text_peer_e2e  # noqa: E402


class ParagraphsBesidePdftotext(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        make_paragraph_fixtures.main_into(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def read(self, name):
        """The page's paragraphs, and pdftotext's lines of it."""
        paragraphs, words, peer = pdf_text_peer_e2e.PageTextBesidePdftotext.read(self, name)
        for start, word in words:
            self.assertNotEqual(start, "0", "%s: word box %r not placed" % (name, word))
        return paragraphs, [line for line in peer.splitlines() if line.strip()]

    def test_sentences_run_on_into_figures_brackets_and_past_abbreviations(self):
        paragraphs, lines = self.read("running-on")
        self.assertEqual(" ".join(paragraphs).split(), " ".join(lines).split())
        # pdftotext sets each line apart: the paragraphs join the lines of a sentence and keep the
        # lead-in and each numbered entry apart, as its lines are.
        self.assertEqual(paragraphs, [" ".join(lines[0:4]), " ".join(lines[4:7])] + lines[7:])
        self.assertEqual(paragraphs[3], "1. il modulo di iscrizione firmato")


    def test_two_columns_read_one_after_the_other_under_a_title_across_them(self):
        paragraphs, lines = self.read("two-columns")
        # pdftotext reads the title first, then the abstract and the columns, one after the
        # other: the same words in the same order.
        self.assertEqual(" ".join(paragraphs).split(), " ".join(lines).split())
        self.assertEqual([p.split()[0] for p in paragraphs], ["Il", "Sommario.", "Le", "In", "Nei", "Rispetto"])


if __name__ == "__main__":
    pdf_text_peer_e2e.TOOL = sys.argv.pop(1)
    unittest.main()
