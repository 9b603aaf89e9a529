#!/usr/bin/python3
"""Writes small PDF pages whose paragraphs are read beside pdftotext's lines
(app/pdf/tests/e2e/pdf_paragraphs_peer_e2e.py): sentences that run on into a line that begins
with a figure or a bracket and past an abbreviation's point, a numbered list after its lead-in,
a table whose rows begin in lower case, a list whose bullets are drawn, not typed, and a
two-column article under a title and an abstract set across both columns.

usage: make_paragraph_fixtures.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_peer_fixtures import write_pdf  # noqa: E402
from make_text_fixtures import (MEASURE, TIMES_BOLD, TIMES_ROMAN, advance, afm_advances, set_lines,  # noqa: E402
                                write_fixtures)

FONTS = b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>"
FONT_OBJECTS = [(10, TIMES_ROMAN), (11, TIMES_BOLD)]


def roman_advances():
    roman = afm_advances("NimbusRoman-Regular")
    roman.update({"à": roman["a"], "è": roman["e"], "ì": roman["i"], "ò": roman["o"], "ù": roman["u"], "’": 333})
    return roman


def running_on(path):
    """Justified lines whose sentence runs on into a line that begins with a figure or a bracket,
    and past "prof." and "pag."; then a lead-in with a colon and a numbered list."""
    roman = roman_advances()
    body = [("The main font size of the document is chosen from the standard sizes 10 pt, 11 pt, and", True),
            ("12 pt. For every other size the class reads its values from a file that it loads at the", True),
            ("start of the document; how these files are found is told in detail in Chapter 2", True),
            ("[Installation], page 2, where the files the class needs are listed.", False),
            ("Il corso di quest’anno, come quello dell’anno scorso, sarà tenuto anche questa volta dalla prof.", True),
            ("Bianchi, che riceve gli studenti il martedì; il calendario si trova nel fascicolo allegato a pag.", True),
            ("12, e le domande vanno presentate in segreteria entro il 15 marzo.", False),
            ("Per iscriversi al corso ogni studente porta in segreteria, nei giorni di apertura, questi documenti:", True),
            ("1. il modulo di iscrizione firmato", False),
            ("2. la ricevuta del versamento della tassa", False),
            ("3. una fotografia formato tessera", False)]
    content = set_lines([l for l, _ in body], b"F1", 11, 90, 700, 13.5, roman, [j for _, j in body])
    write_pdf(path, FONTS, content, FONT_OBJECTS)


FIXTURES = {"running-on": running_on}


def main_into(folder):
    write_fixtures(folder, FIXTURES)


if __name__ == "__main__":
    main_into(sys.argv[1])
