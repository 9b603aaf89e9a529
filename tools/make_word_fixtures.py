#!/usr/bin/python3
"""Writes small PDF pages whose words are read beside pdftotext's (app/pdf/tests/e2e/
pdf_words_peer_e2e.py): chemical formulas with lowered numbers placed run by run, with the size
set before the position and after it; a footnote's number raised before its first word and one
after its word; a man page that groff sets and ghostscript writes, whose kerns inside words come
out as blanks narrowed by negative spacing; and TeX's visible blank (\\verb*) in a bitmap T1
typewriter font.
Needs groff (its man macros) and ghostscript for the man page.

usage: make_word_fixtures.py <folder>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_peer_fixtures import stream, write_pdf  # noqa: E402
from make_text_fixtures import T1_LIGATURES, TIMES, advance, afm_advances, bitmap_font, tex_codes  # noqa: E402


def placed(runs, size_first, top=700.0):
    """Runs (text, size, lift) placed one after another with Tm, each where the last ends; the
    size set before the position (size_first) or after it."""
    times = afm_advances("NimbusRoman-Regular")
    content, x = b"BT", 72.0
    for text, size, lift in runs:
        tf = b" /F1 %g Tf" % size
        tm = b" 1 0 0 1 %.3f %.3f Tm" % (x, top + lift)
        content += (tf + tm if size_first else tm + tf) + b" (%s) Tj" % text.encode()
        x += advance(times, text, size)
    return content + b" ET\n"


FORMULAS = [("Water is H", 10, 0), ("2", 7, -2), ("O and the acid is H", 10, 0), ("2", 7, -2), ("SO", 10, 0),
            ("4", 7, -2), (" here.", 10, 0)]
# A footnote's number after its word, then the footnote: its number raised before its first word.
FOOTNOTE_AFTER = [("See the note by Henel", 10, 0), ("2", 7, 4), (" on this.", 10, 0)]
FOOTNOTE_BEFORE = [("2", 7, 4), ("Aggiungere il sale alla fine.", 10, 0)]


def formulas(path, size_first):
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", placed(FORMULAS, size_first), [(10, TIMES)])


def footnotes(path, size_first):
    content = placed(FOOTNOTE_AFTER, size_first) + placed(FOOTNOTE_BEFORE, size_first, 100.0)
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES)])


MAN_PAGE = """.TH KERNS 1
.SH DESCRIPTION
Indices that are negative count back from the end of the array; however, the values given
here have been chosen so that every one of the two lists is a level and even view of the data,
and an invocation of the program with such values is invoked however the user wants it.
Two negative numbers given here have a level of their own, and however many are given,
the program traverses them as it has always traversed them, and evaluates them.
"""


def groff_kerns(path):
    postscript = subprocess.run(["groff", "-man", "-Tps"], input=MAN_PAGE.encode(), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, check=True).stdout
    subprocess.run(["ps2pdf", "-", path], input=postscript, check=True)


def visible_blank(path):
    """"si scrive \\verb*|nome cognome|": the roman words in a bitmap T1 roman font, the code in a
    bitmap T1 typewriter font whose blank is TeX's visible blank, code 32, as pdfTeX writes them."""
    roman = afm_advances("NimbusRoman-Regular")
    first, second = tex_codes("si", T1_LIGATURES, {}), tex_codes("scrive", T1_LIGATURES, {})
    code = tex_codes("nome cognome.", T1_LIGATURES, {})
    letters = {c: roman.get(chr(c), 500) for c in range(33, 127)}

    def shown(codes):
        return b"(" + b"".join(b"\\%03o" % c for c in codes) + b")"
    content = (b"BT /F1 9.96 Tf 72 700 Td [" + shown(first) + b" -333 " + shown(second) + b"] TJ\n"
               b"/F2 9.96 Tf 40 0 Td " + shown(code) + b" Tj ET\n")
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, bitmap_font(set(first + second), letters.get)), (11, bitmap_font(set(code), lambda c: 525)),
               (30, stream(b"", b"40 0 0 0 40 60 d1 0 0 40 60 re f"))])


FIXTURES = {"formulas-size-first": lambda p: formulas(p, True), "formulas-move-first": lambda p: formulas(p, False),
            "footnotes-size-first": lambda p: footnotes(p, True),
            "footnotes-move-first": lambda p: footnotes(p, False), "groff-kerns": groff_kerns,
            "visible-blank": visible_blank}


def main_into(folder):
    os.makedirs(folder, exist_ok=True)
    for name, make in FIXTURES.items():
        make(os.path.join(folder, name + ".pdf"))


if __name__ == "__main__":
    main_into(sys.argv[1])
