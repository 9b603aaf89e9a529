#!/usr/bin/python3
"""End-to-end test of the page text of signs and drawings read as a listener expects them, on the
pages tools/make_sign_fixtures.py writes: a formula's minus sign, relations, arrows and a dotless
i in their nearest code page 1252 forms; a Symbol font's minus, plus and equals read as
themselves, its bullet as a bullet; ZapfDingbats marks of a font not embedded read as bullets; a
title drawn over its grey shadows read once; two headings whose boxes touch read as two words.
The paragraphs hold pdftotext's words in those forms; every word box is placed in its paragraph
and holds the paragraph's text there, so that the text read and the word marked agree.

usage: pdf_signs_peer_e2e.py <orvane-pdf-pages>
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))
import make_sign_fixtures  # noqa: E402
import pdf_text_peer_e2e  # noqa: E402

TOOL = None

# What a listener hears for the signs pdftotext gives as they are.
PLAIN_FORMS = {"\u2212": "-", "\u2264": "<=", "\u2265": ">=", "\u2192": "->", "\u21d2": "=>", "\u0131": "i",
               "\u25cf": "\u2022", "\u25a0": "\u2022", "\u25c6": "\u2022", "\u2714": "\u2022"}


def plain_words(text):
    return "".join(PLAIN_FORMS.get(c, c) for c in text).split()


class SignsBesidePdftotext(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        make_sign_fixtures.main_into(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def read(self, name):
        """The page's paragraphs and word boxes (checked against the paragraphs), and pdftotext's
        text of it."""
        status, paragraphs, words, peer = pdf_text_peer_e2e.read_pages(
            TOOL, os.path.join(self.folder.name, name + ".pdf"))
        self.assertEqual(status, 0, name)
        for index, start, end, word in words:
            self.assertNotEqual(start, 0, "%s: word box %r not placed" % (name, word))
            self.assertEqual(paragraphs[index][start - 1:end], word, name)
        return paragraphs, [word for _, _, _, word in words], peer

    def test_a_formulas_signs_read_in_their_plain_forms(self):
        paragraphs, words, peer = self.read("formulas")
        self.assertEqual(paragraphs, ["Di notte la temperatura scende a -5 gradi.",
                                      "Se x <= 10 e y >= 2, allora A -> B e B => C.",
                                      "Lo ha risolto il prof. Yildirim in una riga."])
        self.assertEqual(" ".join(paragraphs).split(), plain_words(peer))
        self.assertEqual(words, " ".join(paragraphs).split())

    def test_a_symbol_fonts_signs_read_as_themselves_and_its_bullet_as_a_bullet(self):
        paragraphs, _, _ = self.read("symbol-signs")
        self.assertEqual(paragraphs, ["- 5 gradi alle sei.", "+3 gradi a mezzogiorno.", "\u2022 Voce di elenco.",
                                      "Quindi a = b."])

    def test_dingbats_of_a_font_not_embedded_read_as_bullets(self):
        paragraphs, _, peer = self.read("dingbat-bullets")
        self.assertEqual(paragraphs, ["Da comprare:", "\u2022 pane e latte", "\u2022 frutta di stagione",
                                      "\u2022 olio di oliva", "\u2022 caffe macinato"])
        self.assertEqual(sorted(" ".join(paragraphs).split()), sorted(plain_words(peer)))

    def test_a_title_drawn_over_its_shadows_reads_once(self):
        paragraphs, words, _ = self.read("shadowed-title")
        self.assertEqual(paragraphs, ["Titolo con ombra", "Il testo sotto il titolo si legge una volta sola."])
        self.assertEqual(words.count("Titolo"), 1)

    def test_headings_whose_boxes_touch_read_as_two_words(self):
        paragraphs, words, peer = self.read("touching-headings")
        self.assertEqual(paragraphs, ["dimensione descrizione", "12 MB archivio completo"])
        self.assertEqual(words[:2], ["dimensione", "descrizione"])
        self.assertEqual(sorted(words), sorted(peer.split()))


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
