#!/usr/bin/python3
"""Writes small PDF pages of signs and drawings a listener should hear as they are meant
(app/pdf/tests/e2e/pdf_signs_peer_e2e.py): a formula with a minus sign, relations and arrows and
a name with a dotless i, as TeX's fonts map them to Unicode; the minus, plus, equals and bullet
of a Symbol font in private use, as Word writes them; a list whose marks are ZapfDingbats codes
of a font the file does not embed; a title drawn over its grey shadows; two table headings
whose boxes touch.

usage: make_sign_fixtures.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_peer_fixtures import stream, write_pdf  # noqa: E402
from make_text_fixtures import HELVETICA, advance, afm_advances, write_fixtures  # noqa: E402

HELVETICA_BOLD = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"


def escaped(data):
    return data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")


def to_unicode_font(name, widths, signs):
    """A simple font whose printable ASCII codes are themselves and whose other codes stand for
    signs (code -> Unicode value), through its ToUnicode map; widths: code -> advance."""
    chars = b"".join(b"<%02X> <%04X>\n" % (code, value) for code, value in sorted(signs.items()))
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Signs def"
            b" 1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfrange <20> <7E> <0020> endbfrange\n"
            b"%d beginbfchar\n%sendbfchar endcmap CMapName currentdict /CMap defineresource pop end end"
            % (len(signs), chars))
    first, last = min(widths), max(widths)
    row = b" ".join(b"%d" % widths.get(code, 0) for code in range(first, last + 1))
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /FirstChar %d /LastChar %d /Widths [%s]"
            b" /ToUnicode 20 0 R >>" % (name, first, last, row))
    return font, stream(b"", cmap)


def formulas(path):
    """Lines with a minus sign before a figure, relations, arrows and a dotless i, each sign a code
    of its own that the font's ToUnicode map gives its Unicode value."""
    sans = afm_advances("NimbusSans-Regular")
    widths = {ord(c): w for c, w in sans.items()}
    signs = {1: 0x2212, 2: 0x2264, 3: 0x2265, 4: 0x2192, 5: 0x21D2, 6: 0x0131}
    widths.update({1: 584, 2: 584, 3: 584, 4: 1000, 5: 1000, 6: 278})
    font, cmap = to_unicode_font(b"Signs", widths, signs)
    lines = [b"Di notte la temperatura scende a \x015 gradi.",
             b"Se x \x02 10 e y \x03 2, allora A \x04 B e B \x05 C.",
             b"Lo ha risolto il prof. Y\x06ld\x06r\x06m in una riga."]
    content = b"".join(b"BT /F1 12 Tf 72 %d Td (%s) Tj ET\n" % (700 - 20 * i, escaped(line))
                       for i, line in enumerate(lines))
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, font), (20, cmap)])


def symbol_signs(path):
    """A Symbol font's minus, plus and bullet opening lines, and its equals sign in mid-line, in
    private use (U+F000 and the code) as Word maps them."""
    sans = afm_advances("NimbusSans-Regular")
    font, cmap = to_unicode_font(b"SymbolMT-Word", {0x2B: 549, 0x2D: 549, 0x3D: 549, 0xB7: 460},
                                 {0x2B: 0xF02B, 0x2D: 0xF02D, 0x3D: 0xF03D, 0xB7: 0xF0B7})
    content = b""
    # The minus stands a little apart from its figure, as Word's fonts often set it; the plus
    # touches its figure; the bullet stands before its entry.
    for i, (sign, gap, text) in enumerate([(b"-", 3, "5 gradi alle sei."), (b"+", 0, "3 gradi a mezzogiorno."),
                                           (b"\xb7", 14, "Voce di elenco.")]):
        y = 700 - 20 * i
        content += b"BT /F2 12 Tf 72 %d Td (%s) Tj ET\n" % (y, escaped(sign))
        content += b"BT /F1 12 Tf %g %d Td (%s) Tj ET\n" % (72 + 549 * 12 / 1000 + gap, y, text.encode("cp1252"))
    before = "Quindi a "
    x = 72 + advance(sans, before, 12)
    content += b"BT /F1 12 Tf 72 620 Td (%s) Tj ET\n" % before.encode()
    content += b"BT /F2 12 Tf %g 620 Td (=) Tj ET\n" % x
    content += b"BT /F1 12 Tf %g 620 Td ( b.) Tj ET\n" % (x + 549 * 12 / 1000)
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, font), (20, cmap)])


def dingbat_bullets(path):
    """A shopping list whose marks are ZapfDingbats codes (a disc, a square, a diamond, a check
    mark) of a font the file names but does not embed."""
    entries = [(b"l", "pane e latte"), (b"n", "frutta di stagione"), (b"u", "olio di oliva"),
               (b"4", "caffe macinato")]
    content = b"BT /F1 12 Tf 72 720 Td (Da comprare:) Tj ET\n"
    for i, (mark, text) in enumerate(entries):
        y = 700 - 18 * i
        content += b"BT /F2 9 Tf 80 %d Td (%s) Tj ET\n" % (y, mark)
        content += b"BT /F1 12 Tf 96 %d Td (%s) Tj ET\n" % (y, text.encode())
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")])


def shadowed_title(path):
    """A title drawn three times, two grey shadows 1.4 pt and 0.7 pt down and right, then black,
    over a paragraph."""
    content = b""
    for grey, offset in ((0.75, 1.4), (0.5, 0.7), (0, 0)):
        content += b"%g g BT /F2 14 Tf %g %g Td (Titolo con ombra) Tj ET\n" % (grey, 72 + offset, 720 - offset)
    content += b"0 g BT /F1 11 Tf 72 690 Td (Il testo sotto il titolo si legge una volta sola.) Tj ET\n"
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, HELVETICA_BOLD)])


def touching_headings(path):
    """Two table headings drawn as strings of their own, the second starting inside the box of the
    first (as a table cell's text can run past its column), over a row."""
    bold = afm_advances("NimbusSans-Bold")
    first = "dimensione"
    end = 180 + advance(bold, first, 10)
    content = b"BT /F2 10 Tf 180 700 Td (%s) Tj ET\n" % first.encode()
    content += b"BT /F2 10 Tf %.1f 700 Td (descrizione) Tj ET\n" % (end - 8.8)
    content += b"BT /F1 10 Tf 180 686 Td (12 MB) Tj ET\nBT /F1 10 Tf %.1f 686 Td (archivio completo) Tj ET\n" % (
        end - 8.8)
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, HELVETICA_BOLD)])


FIXTURES = {"formulas": formulas, "symbol-signs": symbol_signs, "dingbat-bullets": dingbat_bullets,
            "shadowed-title": shadowed_title, "touching-headings": touching_headings}


def main_into(folder):
    write_fixtures(folder, FIXTURES)


if __name__ == "__main__":
    main_into(sys.argv[1])
