#!/usr/bin/python3
"""End-to-end test of the PDF window's page text beside pdftotext: the pages that
tools/make_text_fixtures.py writes (spacing set inside q ... Q, letter-spaced headings, TeX's
accents set before their letter, glyphs named by Unicode values, condensed and stretched text
matrices, the TeX logos, a letter-spaced phrase after one blank, running text with headings, a
list and a contents page, a list after its lead-in, a text table, a running footer, brackets in
mid-sentence, an index page, a letter ending in its date and TeX's bitmap fonts) are read through
orvane-pdf-pages; the paragraphs must hold pdftotext's words, in order, and every word box must
be placed in them.

usage: pdf_text_peer_e2e.py <orvane-pdf-pages>
"""
import os
import subprocess
import sys
import tempfile
import unicodedata
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))
import make_text_fixtures  # noqa: E402

TOOL = None


def read_pages(tool, path):
    """What tool (orvane-pdf-pages) reads of path at 72 dpi without the engine: its exit status,
    the paragraphs, the word records (paragraph index, first and last character in it, from 1,
    and the word), and pdftotext's text of the file."""
    pages = subprocess.run([tool, path, "72", "--no-engine"], stdout=subprocess.PIPE, timeout=120)
    peer = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], stdout=subprocess.PIPE, timeout=60)
    paragraphs, words = [], []
    for line in pages.stdout.decode("utf-8").splitlines():
        fields = line.split(" ")
        if fields[0] == "para":
            paragraphs.append(" ".join(fields[3:]))
        elif fields[0] == "word":
            words.append((int(fields[2]), int(fields[3]), int(fields[4]), " ".join(fields[9:])))
    return pages.returncode, paragraphs, words, peer.stdout.decode("utf-8")


def code_page_words(text):
    """The words of text that code page 1252 holds (the window's text is in that code page,
    where a letter it lacks reads "?"), accents composed with their letters."""
    words = []
    for word in unicodedata.normalize("NFC", text).split():
        if set(word) == {"?"}:
            continue
        try:
            word.encode("cp1252")
        except UnicodeEncodeError:
            continue
        words.append(word)
    return words


class PageTextBesidePdftotext(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        make_text_fixtures.main_into(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def read(self, name):
        status, paragraphs, words, peer = read_pages(TOOL, os.path.join(self.folder.name, name + ".pdf"))
        self.assertEqual(status, 0, name)
        return paragraphs, [(str(start), word) for _, start, _, word in words], peer

    def check(self, name):
        paragraphs, words, peer = self.read(name)
        self.assertEqual(code_page_words(" ".join(paragraphs)), code_page_words(peer), name)
        self.assertTrue(words, name)
        for start, word in words:
            self.assertNotEqual(start, "0", "%s: word box %r not placed" % (name, word))
        return paragraphs

    def test_spacing_set_inside_q_ends_at_its_Q(self):
        self.check("spacing-in-q")

    def test_letter_spaced_headings_read_as_words(self):
        paragraphs = self.check("letter-spaced")
        self.assertIn("PRELIMINARY NOTES", paragraphs)
        self.assertIn("A GNU MANUAL", paragraphs)

    def test_tex_accents_join_the_letter_they_stand_over(self):
        paragraphs = self.check("tex-accents")
        self.assertIn("piè", paragraphs[0].split())
        self.assertIn("può", paragraphs[0].split())

    def test_glyphs_named_by_unicode_values_read_as_text(self):
        paragraphs = self.check("unicode-glyph-names")
        self.assertIn("caffè", paragraphs[0].split())

    def test_tex_bitmap_fonts_read_in_their_tex_encoding(self):
        paragraphs, words, peer = self.read("tex-bitmap-fonts")
        self.assertEqual(paragraphs, ["L\u2019Ufficio verifica l\u2019efficacia della citt\u00e0, perch\u00e9 \u00e8 cos\u00ec.",
                                      "Perch\u00e9 l\u2019ufficio \u00e8 fiero, 2023\u20132024."])
        # pdftotext reads the codes as Latin-1, TeX's own codes (ligatures, accents set over a
        # letter) as control characters: every other letter it reads is ours too, in order.
        def letters(text):
            return "".join(c for c in unicodedata.normalize("NFD", "".join(text.split()))
                           if ord(c) >= 32 and not unicodedata.combining(c))
        ours = iter(letters(" ".join(paragraphs).replace("\u2019", "'").replace("\u2013", "{")))
        theirs = letters(peer)
        self.assertGreater(len(theirs), 60)
        self.assertTrue(all(c in ours for c in theirs), theirs)
        self.assertEqual([word for _, word in words], " ".join(paragraphs).split())

    def test_sentences_run_on_past_a_capital_while_headings_and_lists_stand_alone(self):
        paragraphs = self.check("running-text")
        self.assertEqual(len(paragraphs), 8, paragraphs)
        self.assertEqual(paragraphs[0], "Preface")
        self.assertIn("Paul K. Jones while at the University of Bologna. Since", paragraphs[1])
        self.assertTrue(paragraphs[1].endswith("of the programs."), paragraphs[1])
        self.assertIn("della città è aperto", paragraphs[2])
        self.assertIn("due ore, con Giulia Conti", paragraphs[2])
        self.assertEqual(paragraphs[3], "Getting started")
        self.assertTrue(paragraphs[4].endswith("at hand:"), paragraphs[4])
        self.assertEqual([p.split()[:2] for p in paragraphs[5:]], [["•", "A"], ["•", "The"], ["•", "Paper"]])
        self.assertTrue(paragraphs[5].endswith("memory, or a laptop that can run the course programs"))

    def test_contents_lines_stand_alone_whatever_their_page_number(self):
        paragraphs = self.check("contents-page")
        self.assertEqual([(p.split()[0], p.split()[-1]) for p in paragraphs],
                         [("Contents", "Contents"), ("Foreword", "vii"), ("Preface", "ix"), ("Acknowledgements", "xi"),
                          ("1", "1"), ("1.1", "2"), ("1.2", "4"), ("Appendix", "78"), ("Index", "90"), ("vi", "vi")])

    def test_condensed_and_stretched_type_keeps_its_words(self):
        for name in ("condensed", "stretched"):
            with self.subTest(name):
                paragraphs = self.check(name)
                self.assertEqual(len(paragraphs), 2 if name == "stretched" else 1, paragraphs)
                _, words, _ = self.read(name)
                self.assertEqual([word for _, word in words], code_page_words(" ".join(paragraphs)))

    def test_raised_and_lowered_letters_stay_in_their_word(self):
        paragraphs = self.check("tex-logos")
        _, words, _ = self.read("tex-logos")
        self.assertEqual([word for _, word in words], code_page_words(" ".join(paragraphs)))

    def test_letter_spaced_phrase_keeps_the_blank_before_it(self):
        # pdftotext sets the letters of a letter-spaced word apart when its line holds plain
        # words too: its letters, and the word before the phrase, are what must agree.
        paragraphs, words, peer = self.read("spaced-after-blank")
        ours, theirs = code_page_words(" ".join(paragraphs)), code_page_words(peer)
        self.assertEqual("".join(ours), "".join(theirs))
        self.assertEqual(ours[:4], ["Das", "ist", "ein", "wichtiger"])
        self.assertEqual(theirs[:4], ["Das", "ist", "ein", "w"])
        self.assertEqual([word for _, word in words], ours)

    def test_list_entries_and_a_heading_stand_apart_though_they_end_a_sentence(self):
        paragraphs = self.check("list-and-heading")
        self.assertEqual(paragraphs, ["The main features of this library are:", "• On-line structure management.",
                                      "• Off-line structure management with code generation.",
                                      "• Distinguished encoding rules.", "Limits",
                                      "There are no limits for integer values."])

    def test_table_rows_are_paragraphs_of_their_own(self):
        # pdftotext reads the table column by column; a listener hears it row by row, with the
        # same words.
        paragraphs, _, peer = self.read("text-table")
        self.assertEqual(sorted(code_page_words(" ".join(paragraphs))), sorted(code_page_words(peer)))
        self.assertEqual(paragraphs[1:], ["Ufficio Responsabile Indirizzo Regione",
                                          "Anagrafe centrale Mario Rossi Via Roma dodici Lazio",
                                          "Tributi locali Anna Bianchi Corso Italia tre Toscana",
                                          "Servizi sociali Luca Verdi Piazza Dante Umbria"])

    def test_a_running_footer_does_not_run_on_from_the_sentence_above_it(self):
        paragraphs = self.check("footer-mid-sentence")
        self.assertEqual(len(paragraphs), 2, paragraphs)
        self.assertTrue(paragraphs[0].endswith("la sua velocita di"), paragraphs[0])
        self.assertEqual(paragraphs[1], "Manuale utente di Orvane, pagina 12")

    def test_a_bracket_or_quote_in_mid_sentence_runs_on(self):
        paragraphs = self.check("brackets-mid-sentence")
        self.assertEqual(len(paragraphs), 2, paragraphs)
        self.assertIn("but with (possibly) both", paragraphs[0])
        self.assertIn("lines of the form ‘name=value’ for every", paragraphs[0])
        self.assertIn("per esempio Overleaf (https://www.overleaf.com/), a cui", paragraphs[1])

    def test_index_entries_are_paragraphs_of_their_own(self):
        # pdftotext sets the page numbers apart from their entries; the words are the same.
        paragraphs, _, peer = self.read("index-page")
        self.assertEqual(sorted(code_page_words(" ".join(paragraphs))), sorted(code_page_words(peer)))
        self.assertEqual([(p.split()[0], p.split()[-1]) for p in paragraphs],
                         [("Index", "Index"), ("a4", "5"), ("abort", "30"), ("abs", "27"), ("add1", "72"),
                          ("aggregate", "41")])

    def test_a_letter_keeps_the_year_of_its_date(self):
        paragraphs = self.check("letter-with-date")
        self.assertEqual(paragraphs[-1], "Roma, 12 marzo 2024")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
