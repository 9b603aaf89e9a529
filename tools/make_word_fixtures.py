#!/usr/bin/python3
"""Writes small PDF pages whose words are read beside pdftotext's (app/pdf/tests/e2e/
pdf_words_peer_e2e.py): chemical formulas with lowered numbers placed run by run, with the size
set before the position and after it; a footnote's number raised before its first word and one
after its word; a man page that groff sets and ghostscript writes, whose kerns inside words come
out as blanks narrowed by negative spacing; and glyphs a listener should hear otherwise than as
drawn: list entries marked with the bullets of symbol fonts (OpenSymbol's private-use bullet as
LibreOffice Impress writes it, Word's Symbol bullet, beamer's triangle, discs, squares, a check
mark and an arrowhead), a title drawn twice 0.4 pt apart and a heading whose glyphs are each
drawn again 0.045 pt along, as groff's mom makes type bold, and TeX's visible blank (\\verb*) in a
bitmap T1 typewriter font.
Needs groff (its man macros) and ghostscript for the man page.

usage: make_word_fixtures.py <folder>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_peer_fixtures import stream, write_pdf  # noqa: E402
from make_text_fixtures import (HELVETICA, T1_LIGATURES, TIMES, TIMES_BOLD, advance, afm_advances,  # noqa: E402
                                bitmap_font, tex_codes)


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


# The marks, each a code of the symbol font below, and the entry it opens.
MARKS = [("\uf095", "consumi ridotti del 15%"), ("\uf0b7", "caldaie sostituite"),
         ("\u25b8", "nuovi pannelli solari"), ("\u25cf", "illuminazione a led"), ("\u25a0", "tetti isolati"),
         ("\u25e6", "sportello aperto il sabato"), ("\u2713", "bilancio approvato"),
         ("\u27a2", "rendiconto in allegato")]


def to_unicode(texts):
    """A ToUnicode map giving codes 1, 2, ... the texts."""
    entries = b"".join(b"<%02X> <%04X>\n" % (code, ord(text)) for code, text in enumerate(texts, 1))
    return stream(b"", b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                  b"1 begincodespacerange <00> <FF> endcodespacerange\n"
                  b"%d beginbfchar\n" % len(texts) + entries + b"endbfchar endcmap CMapName currentdict"
                  b" /CMap defineresource pop end end")


def list_bullets(path):
    """A lead-in and list entries, each opened by a mark of a symbol font drawn in a smaller size
    and a tab stop before its text, as LibreOffice Impress sets a slide's list; a line below
    holds a check mark in mid-sentence, which stays what it is."""
    symbol = (b"<< /Type /Font /Subtype /TrueType /BaseFont /DAAAAA+OpenSymbol /FirstChar 1 /LastChar %d"
              b" /Widths [%s] /FontDescriptor 12 0 R /ToUnicode 13 0 R >>"
              % (len(MARKS) + 1, b" ".join([b"800"] * (len(MARKS) + 1))))
    descriptor = (b"<< /Type /FontDescriptor /FontName /DAAAAA+OpenSymbol /Flags 4 /FontBBox [0 -200 1000 800]"
                  b" /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>")
    content = b"BT /F1 18 Tf 60 720 Td (Obiettivi per il 2025:) Tj ET\n"
    for number, (_, entry) in enumerate(MARKS, 1):
        y = 720 - 26 * number
        content += b"BT /F2 9 Tf 60 %d Td <%02X> Tj ET\n" % (y + 4, number)
        content += b"BT /F1 18 Tf 86 %d Td (%s) Tj ET\n" % (y, entry.encode("cp1252"))
    y = 720 - 26 * (len(MARKS) + 2)
    content += (b"BT /F1 18 Tf 60 %d Td (Il voto finale ) Tj /F2 18 Tf <%02X> Tj /F1 18 Tf ( conferma.) Tj ET\n"
                % (y, len(MARKS) + 1))
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, symbol), (12, descriptor),
               (13, to_unicode([mark for mark, _ in MARKS] + ["\u2713"]))])


def bold_by_drawing_twice(path):
    """A title shown twice, the second 0.4 pt to the right; a heading in mom's way, each glyph
    drawn again 0.045 pt along with the glyph after it; then a sentence whose double letters
    are no overdrawing."""
    bold = afm_advances("NimbusRoman-Bold")
    title = b"Relazione annuale del comune"
    content = b"".join(b"BT /F2 20 Tf %.1f 720 Td (%s) Tj ET\n" % (x, title) for x in (72, 72.4))
    # mom: "S", then "SA" from 0.045 past the start of S, "AM" from 0.045 past A, ...; the two
    # words apart by a number in the array that shows the last glyph of the first word again.
    size, hair = 16, 0.045
    content += b"BT /F2 %d Tf 72 690 Td (S) Tj\n" % size
    heading = "SAMPLE"
    for first, second in zip(heading, heading[1:]):
        content += b"%.3f 0 Td (%s%s) Tj\n" % (hair, first.encode(), second.encode())
        content += b"%.3f 0 Td\n" % (bold[first] * size / 1000 - hair)
    content += b"%.3f 0 Td [(E) -400 (MOM)] TJ ET\n" % hair
    content += b"BT /F1 12 Tf 72 660 Td (La commissione approva il bilancio della sezione.) Tj ET\n"
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, TIMES_BOLD)])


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
            "list-bullets": list_bullets, "bold-by-drawing-twice": bold_by_drawing_twice,
            "visible-blank": visible_blank}


def main_into(folder):
    os.makedirs(folder, exist_ok=True)
    for name, make in FIXTURES.items():
        make(os.path.join(folder, name + ".pdf"))


if __name__ == "__main__":
    main_into(sys.argv[1])
