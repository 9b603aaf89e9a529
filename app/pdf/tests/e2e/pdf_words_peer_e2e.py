#!/usr/bin/python3
"""End-to-end test of where the PDF window's page text and word boxes part words, and of glyphs
they read otherwise than drawn, beside pdftotext: the pages that tools/make_word_fixtures.py
writes (chemical formulas with lowered numbers in both orders of size and position, footnote
numbers before and after a word, a man page groff sets and ghostscript writes with its kerns as
narrowed blanks, list entries opened by the bullets of symbol fonts that code page 1252 lacks,
type drawn twice a hair apart for a bold look, TeX's visible blank in a bitmap T1 font) are read
through orvane-pdf-pages; the paragraphs must hold pdftotext's words, in order, and the word
boxes the same words.

usage: pdf_words_peer_e2e.py <orvane-pdf-pages>
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))
sys.path.insert(0, HERE)
import make_word_fixtures  # noqa: E402
import pdf_text_peer_e2e  # noqa: E402
from pdf_text_peer_e2e import code_page_words  # noqa: E402


def setUpModule():
    WordsBesidePdftotext.folder = tempfile.TemporaryDirectory()
    make_word_fixtures.main_into(WordsBesidePdftotext.folder.name)


def tearDownModule():
    WordsBesidePdftotext.folder.cleanup()


class WordsBesidePdftotext(unittest.TestCase):
    # Each page is read and set beside pdftotext as the page text's own test does.
    read = pdf_text_peer_e2e.PageTextBesidePdftotext.read
    check = pdf_text_peer_e2e.PageTextBesidePdftotext.check
    folder = None

    def words_agree(self, name):
        paragraphs = self.check(name)
        _, words, _ = self.read(name)
        self.assertEqual([word for _, word in words], code_page_words(" ".join(paragraphs)), name)
        return paragraphs

    def test_numbers_lowered_inside_a_word_keep_it_whole(self):
        for name in ("formulas-size-first", "formulas-move-first"):
            with self.subTest(name):
                paragraphs = self.words_agree(name)
                self.assertEqual(paragraphs, ["Water is H2O and the acid is H2SO4 here."])

    def test_footnote_numbers_join_the_word_before_them_only(self):
        for name in ("footnotes-size-first", "footnotes-move-first"):
            with self.subTest(name):
                paragraphs = self.words_agree(name)
                self.assertEqual(paragraphs, ["See the note by Henel2 on this.", "2 Aggiungere il sale alla fine."])

    def test_groff_kerns_written_as_blanks_leave_words_whole(self):
        paragraphs, boxes, peer = self.read("groff-kerns")
        words = code_page_words(" ".join(paragraphs))
        # The window drops the page's number in the man page's footer.
        self.assertEqual(words, code_page_words(peer)[:-1])
        self.assertEqual(code_page_words(peer)[-1], "1")
        boxes = [word for _, word in boxes]
        for word in ("however", "Two", "level", "invocation", "given", "evaluates"):
            self.assertIn(word, words)
            self.assertIn(word, boxes)

    def test_bullets_of_symbol_fonts_read_as_bullets_at_the_start_of_a_line(self):
        paragraphs, boxes, peer = self.read("list-bullets")
        self.assertEqual(paragraphs, ["Obiettivi per il 2025:"] +
                         ["\u2022 " + entry for _, entry in make_word_fixtures.MARKS] + ["Il voto finale ? conferma."])
        # The word boxes hold the paragraphs' words, the check mark in mid-line that the code
        # page lacks included; pdftotext keeps the marks, and its words are the others.
        self.assertEqual([word for _, word in boxes], " ".join(paragraphs).split())
        self.assertEqual([w for w in code_page_words(" ".join(paragraphs)) if w != "\u2022"], code_page_words(peer))

    def test_type_drawn_twice_for_a_bold_look_reads_once(self):
        paragraphs = self.words_agree("bold-by-drawing-twice")
        self.assertEqual(paragraphs, ["Relazione annuale del comune", "SAMPLE MOM",
                                      "La commissione approva il bilancio della sezione."])

    def test_tex_visible_blank_reads_as_a_blank(self):
        paragraphs = self.words_agree("visible-blank")
        self.assertEqual(paragraphs, ["si scrive nome cognome."])


if __name__ == "__main__":
    pdf_text_peer_e2e.TOOL = sys.argv.pop(1)
    unittest.main()
