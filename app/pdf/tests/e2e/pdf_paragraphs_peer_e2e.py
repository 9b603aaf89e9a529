#!/usr/bin/python3
"""End-to-end test of the paragraphs the PDF window reads beside pdftotext's lines, on the pages
tools/make_paragraph_fixtures.py writes: sentences that run on into a figure or a bracket line
and past an abbreviation, a numbered list after its lead-in, a table whose rows begin in lower
case, a list with drawn bullets, an index without leaders, a two-column article under a
title set across both columns, a LaTeX table at its default column gap, a reference card,
paragraphs that end in abbreviation-like words, numbered references and two slides.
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


    def test_table_rows_that_begin_in_lower_case_stand_apart(self):
        # pdftotext reads the table column by column; a listener hears it row by row, each row a
        # paragraph, with the same words.
        paragraphs, lines = self.read("lower-case-table")
        self.assertEqual(sorted(" ".join(paragraphs).split()), sorted(" ".join(lines).split()))
        self.assertEqual(paragraphs[1:], ["voce 2023 2024", "affitto della sede 6.000 6.200",
                                          "pulizie e manutenzione 1.450 1.380", "assicurazione 820 845",
                                          "acqua 12.400 11.900", "energia elettrica 8.300 7.950"])

    def test_entries_of_a_list_with_drawn_bullets_stand_apart(self):
        paragraphs, lines = self.read("drawn-bullets")
        self.assertEqual(" ".join(paragraphs).split(), " ".join(lines).split())
        # pdftotext's lines, but for the second entry's two lines, which make one entry.
        self.assertEqual(paragraphs, lines[:2] + [" ".join(lines[2:4])] + lines[4:])

    def test_index_entries_without_leaders_stand_apart_column_by_column(self):
        paragraphs, lines = self.read("index-without-leaders")
        self.assertEqual(" ".join(paragraphs).split(), " ".join(lines).split())
        # pdftotext's lines, but for the entry whose pages go on in the next line.
        wrapped = lines.index("arrow, 63, 66, 128, 129, 130,")
        self.assertEqual(paragraphs, lines[:wrapped] + [" ".join(lines[wrapped:wrapped + 2])] + lines[wrapped + 2:])

    def same_words(self, paragraphs, lines):
        """The paragraphs hold pdftotext's words, in whatever order it reads them."""
        self.assertEqual(sorted(" ".join(paragraphs).split()), sorted(" ".join(lines).split()))

    def test_latex_table_rows_at_the_default_column_gap_stand_apart(self):
        paragraphs, lines = self.read("latex-tabular")
        self.same_words(paragraphs, lines)
        # The rows line up column by column: each is a paragraph; the loose line of the
        # justified paragraph after the table lines up with nothing, and its sentence goes on.
        self.assertEqual(paragraphs[1:6], ["voce 2023 2024", "affitto della sede 6.000 6.200",
                                           "riscaldamento e acqua 4.300 4.150", "pulizie e giardinaggio 1.450 1.380",
                                           "assicurazione 820 845"])
        self.assertEqual(len(paragraphs), 7, paragraphs)
        self.assertTrue(paragraphs[6].startswith("La tabella") and paragraphs[6].endswith("statuto."))

    def test_reference_card_rows_and_headings_stand_apart(self):
        paragraphs, lines = self.read("reference-card")
        self.same_words(paragraphs, lines)
        self.assertEqual(paragraphs, ["Moving Around", "C-f move forward one character", "C-b move back one character",
                                      "M-f move forward one word", "Node Selection in Info", "n select the next node",
                                      "p select the previous node", "u select the up node", "Moving within a node",
                                      "SPC scroll forward", "DEL scroll reverse"])

    def test_paragraphs_that_end_in_abbreviation_like_words_stand_apart(self):
        paragraphs, lines = self.read("abbreviation-endings")
        self.assertEqual(" ".join(paragraphs).split(), " ".join(lines).split())
        # A new paragraph at each first-line indent; "et al." at the end of a line inside its
        # sentence goes on into the line below.
        self.assertEqual(paragraphs, [" ".join(lines[0:2]), " ".join(lines[2:5]), " ".join(lines[5:7]), lines[7]])
        self.assertIn("Rossi et al. as reported", paragraphs[1])

    def test_numbered_references_stand_apart_after_a_doi(self):
        paragraphs, lines = self.read("numbered-references")
        self.same_words(paragraphs, lines)
        self.assertEqual([p.split()[0] for p in paragraphs], ["References", "[1]", "[2]", "[3]"])
        self.assertTrue(paragraphs[1].endswith("doi:10.1000/jir.2019.12345678"), paragraphs[1])

    def test_impress_entries_read_whole_each_apart(self):
        paragraphs, lines = self.read("impress-slide")
        self.same_words(paragraphs, lines)
        self.assertEqual(paragraphs, ["Il progetto di lettura",
                                      "• Leggere ad alta voce ogni giorno un capitolo del libro scelto insieme alla classe",
                                      "• Discutere in gruppo i personaggi",
                                      "– come cambiano dall’inizio alla fine del libro, capitolo dopo capitolo",
                                      "• ogni studente tiene un quaderno di lettura"])

    def test_beamer_entries_with_drawn_bullets_read_whole_each_apart(self):
        paragraphs, lines = self.read("beamer-slide")
        self.assertEqual(" ".join(paragraphs).split(), " ".join(lines).split())
        # pdftotext's lines, but for the wrapped entry's two lines, which make one entry.
        self.assertEqual(paragraphs, lines[:4] + [" ".join(lines[4:6])] + lines[6:])


if __name__ == "__main__":
    pdf_text_peer_e2e.TOOL = sys.argv.pop(1)
    unittest.main()
