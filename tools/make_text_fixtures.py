#!/usr/bin/python3
"""Writes small PDF pages whose text is read beside pdftotext's (app/pdf/tests/e2e/
pdf_text_peer_e2e.py): spacing set inside q ... Q, letter-spaced headings with real blanks
beside two-glyph strings whose wide spacing is a word gap (as ghostscript writes groff's
output), accents set before their letter with a kern back as TeX sets them in its old text
encoding, a simple font whose /Differences name glyphs by their Unicode values, type drawn through
text matrices that condense or stretch it, the TeX and LaTeX logos with their raised and lowered
letters, a letter-spaced phrase set one plain blank after the word before it, and pages whose
paragraphs end or run on where their lines' starts, places and leaders say (further below).

usage: make_text_fixtures.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_peer_fixtures import stream, write_pdf  # noqa: E402

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
TIMES_BOLD = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>"


def spacing_in_q(path):
    """Character and word spacing set inside q ... Q: the lines after Q are set without them."""
    content = (b"q BT /F1 12 Tf 72 700 Td 3 Tc 2 Tw (spaced out) Tj ET Q\n"
               b"BT /F1 12 Tf 72 670 Td (see section two after the restore) Tj ET\n"
               b"q 1 0 0 rg BT /F1 12 Tf 72 640 Td 2.5 Tc (wide words) Tj ET Q\n"
               b"BT /F1 12 Tf 72 610 Td (and this line reads as plain words too) Tj ET\n")
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, HELVETICA)])


AFM_FOLDER = "/usr/share/fonts/type1/urw-base35"


def afm_advances(name):
    """Advances of the printable ASCII codes of a metric-compatible face (thousandths)."""
    advances = {}
    with open(os.path.join(AFM_FOLDER, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                if 32 <= int(fields["C"]) <= 126:
                    advances[chr(int(fields["C"]))] = int(fields["WX"])
    return advances


def advance(widths, text, size, tc=0.0, tw=0.0):
    """How far a string shown with Tj moves the position."""
    return sum(widths[c] * size / 1000 + tc + (tw if c == " " else 0) for c in text)


def letter_spaced(path):
    """A heading set wide with real blanks; a title whose first gap is the spacing over a
    two-glyph string, the rest letter-spaced; body lines whose blanks ghostscript wrote as wide
    spacing over glyph pairs."""
    bold, sans = afm_advances("NimbusRoman-Bold"), afm_advances("NimbusSans-Regular")
    spacing, blank = 3.0, bold[" "] * 15 / 1000
    pair = spacing + blank + 0.5  # the gap between A and GNU: a blank beyond the letter spacing
    to_gnu = advance(bold, "AG", 15, pair) - pair + spacing
    to_al = advance(bold, "NU MANU", 15, spacing, -spacing)
    title = (b"BT %.4f Tc /F2 15 Tf 1 0 0 1 72 650 Tm (AG) Tj %.4f Tc %.4f 0 Td %.4f Tw (NU MANU) Tj"
             b" %.4f 0 Td (AL) Tj ET\n" % (pair, spacing, to_gnu, -spacing, to_al))
    # "serv" "e a" "s a" "n e" "xample": each pair's spacing is a blank, undone by a kern after
    # it; "user's" "s c" "hoice" likewise.
    gap = sans[" "] * 10 / 1000
    kern = gap * 1000 / 10
    body = (b"BT 0 Tc 0 Tw /F1 10 Tf 1 0 0 1 72 600 Tm (it may also serv) Tj %.4f Tc %.4f 0 Td"
            b" [(ea)%.3f(sa)%.3f(ne)] TJ 0 Tc %.4f 0 Td (xample to users) Tj ET\n"
            % (gap, advance(sans, "it may also serv", 10), kern, kern,
               advance(sans, "easane", 10, gap) - 2 * kern * 10 / 1000 - gap))
    choice = (b"BT 0 Tc /F1 10 Tf 1 0 0 1 72 570 Tm (the user') Tj %.4f Tc %.4f 0 Td (sc) Tj 0 Tc %.4f 0 Td"
              b" (hoice of words) Tj ET\n"
              % (gap, advance(sans, "the user'", 10), advance(sans, "sc", 10, gap) - gap))
    content = b"BT /F2 16 Tf 1 0 0 1 72 700 Tm 5 Tc (PRELIMINARY NOTES) Tj ET\n" + title + body + choice
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, HELVETICA), (11, TIMES_BOLD)])


# Advances of the old TeX text encoding's Roman font (thousandths of the size) for the codes used.
OT1_WIDTHS = {18: 500, 19: 500, 32: 333, 97: 500, 99: 444, 101: 444, 103: 500, 104: 556, 105: 278, 110: 556,
              111: 500, 112: 556, 114: 392, 115: 394, 117: 556}


def tex_accents(path):
    """Grave and acute accents placed before their letter, a kern back over the letter before
    them when the accent is the wider, and a kern back over the accent to the letter."""
    widths = b" ".join(b"%d" % OT1_WIDTHS.get(code, 0) for code in range(0, 128))
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 0 /LastChar 127 /Widths ["
            + widths + b"] /Encoding << /Type /Encoding /BaseEncoding /StandardEncoding"
            b" /Differences [18 /grave /acute] >> >>")
    # TeX: kern (letter - accent) / 2, the accent, kern back over it, the letter.
    content = (b"BT /F1 10 Tf 1 0 0 1 72 700 Tm"
               b" [(Non ci)-333(pi)28(\\022)472(e)-333(a)-333(p)(u\\022)500(o)-333(g)(i\\022)500(a)-333"
               b"(c)(i\\022)500(o)-333(perch)28(\\023)472(e)] TJ ET\n")
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, font)])


def unicode_glyph_names(path):
    """A font without a ToUnicode map whose /Differences name glyphs uniXXXX and uXXXX, one with
    a suffix after a period."""
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding"
            b" /BaseEncoding /WinAnsiEncoding /Differences [1 /uni00E8 /uni0041 /u00E0 /uni00E9.sc /u1F00"
            b" /uni00660069] >> >>")
    content = (b"BT /F1 14 Tf 72 700 Td (Un caff\\001 \\002ria in citt\\003 perch\\004 \\006ne) Tj ET\n"
               b"BT /F1 14 Tf 72 670 Td (\\005) Tj ET\n")
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, font)])


TIMES = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"
COURIER = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"


def condensed(path):
    """Font expansion's condensed type: each word placed 2.5 units after the last in the same
    matrix, in Times-Roman and in Courier."""
    content = (b"BT /F1 10 Tf 0.95 0 0 1 100 100 Tm [(updated in)] TJ /F2 9 Tf 0.95 0 0 1 142.343 100 Tm"
               b" [(teubner)] TJ /F1 10 Tf 0.95 0 0 1 180.753 100 Tm [(version)] TJ ET\n")
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content, [(10, TIMES), (11, COURIER)])


def stretched(path):
    """Type stretched as ConTeXt's expansion stretches it: words drawn in pieces, each piece
    placed where the stretched one before it ends, words a stretched blank apart; then a line
    condensed by horizontal scaling."""
    times = afm_advances("NimbusRoman-Regular")
    a, d, size = 1.43, 1.41, 10
    blank = times[" "] * size / 1000 * a
    pieces = [["documen", "t"], ["w", "ith"], ["tha", "t"], ["sec", "tion"], ["stretched"]]
    content, x = b"BT /F1 %d Tf" % size, 72.0
    for word in pieces:
        for piece in word:
            content += b" %.3f 0 0 %.3f %.3f 600 Tm (%s) Tj" % (a, d, x, piece.encode())
            x += advance(times, piece, size) * a
        x += blank
    # Tz 70 draws the next line at 70 % of its width, each word placed a narrowed blank after
    # the last.
    content += b" ET\nBT /F1 10 Tf 70 Tz"
    x = 72.0
    for word in ["narrow", "type", "reads", "well"]:
        content += b" 1 0 0 1 %.3f 560 Tm (%s) Tj" % (x, word.encode())
        x += (advance(times, word, size) + blank / a) * 0.7
    content += b" ET\n"
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES)])


def tex_logos(path):
    """The LaTeX and TeX logos as TeX draws them in a line that font expansion stretches: a
    small A raised and kerned back into the L, the T kerned back to it, an E lowered between the
    T and the X; the raised and lowered letters drawn unstretched."""
    times = afm_advances("NimbusRoman-Regular")
    size, small, a = 10, 7, 1.02
    content, x = b"BT", 72.0

    def show(text, font_size, y, kern_before=0.0):
        nonlocal content, x
        stretch = a if y == 500 else 1
        x += kern_before * stretch
        content += b" /F1 %d Tf %g 0 0 1 %.3f %.3f Tm (%s) Tj" % (font_size, stretch, x, y, text.encode())
        x += advance(times, text, font_size) * stretch

    show("a line typeset rather long with a good many words before the logos of L", size, 500)
    show("A", small, 502.15, -0.36 * size)
    show("T", size, 500, -0.15 * size)
    show("E", size, 497.85, -0.1667 * size)
    show("X and of the typesetting program itself T", size, 500, -0.125 * size)
    show("E", size, 497.85, -0.1667 * size)
    show("X today", size, 500, -0.125 * size)
    content += b" ET\n"
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES)])


def spaced_after_blank(path):
    """A letter-spaced phrase placed one plain blank after the word before it."""
    sans = afm_advances("NimbusSans-Regular")
    size = 12
    to_phrase = advance(sans, "Das ist ein", size) + sans[" "] * size / 1000
    content = (b"BT /F1 12 Tf 72 400 Td (Das ist ein) Tj %.3f 0 Td 3 Tc (wichtiger Satz) Tj ET\n"
               b"BT 0 Tc /F1 12 Tf 72 370 Td (und noch einer) Tj ET\n" % to_phrase)
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, HELVETICA)])


FIXTURES = {"spacing-in-q": spacing_in_q, "letter-spaced": letter_spaced, "tex-accents": tex_accents,
            "unicode-glyph-names": unicode_glyph_names, "condensed": condensed, "stretched": stretched,
            "tex-logos": tex_logos, "spaced-after-blank": spaced_after_blank}


def write_fixtures(folder, fixtures):
    """Writes each fixture as <folder>/<name>.pdf."""
    os.makedirs(folder, exist_ok=True)
    for name, make in fixtures.items():
        make(os.path.join(folder, name + ".pdf"))


def main_into(folder):
    write_fixtures(folder, FIXTURES)


# TeX's bitmap fonts as pdfTeX writes them (Type 3, glyphs named "a" and their code in the
# font's TeX encoding, widths in a glyph space of 1/0.012 units to the em).

T1_LIGATURES = {"ffi": 30, "ffl": 31, "ff": 27, "fi": 28, "fl": 29}
OT1_LIGATURES = {"ffi": 14, "ffl": 15, "ff": 11, "fi": 12, "fl": 13}


def tex_codes(text, ligatures, special):
    """The codes TeX sets a text with: ligatures first, then the characters an encoding puts
    elsewhere (special), every other character at its Latin-1 code."""
    codes, i = [], 0
    while i < len(text):
        lig = next((l for l in ligatures if text.startswith(l, i)), None)
        if lig:
            codes.append(ligatures[lig])
            i += len(lig)
        else:
            codes.append(special.get(text[i], ord(text[i])))
            i += 1
    return codes


def bitmap_font(codes, width_of):
    """A Type 3 font holding codes, each drawn as a box, with widths width_of(code) in
    thousandths of the em."""
    units = 1 / 0.012
    first, last = min(codes), max(codes)
    widths = b" ".join(b"%.2f" % (width_of(c) * units / 1000 if c in codes else 0) for c in range(first, last + 1))
    names = b" ".join(b"%d /a%d" % (c, c) for c in sorted(codes))
    procs = b" ".join(b"/a%d 30 0 R" % c for c in sorted(codes))
    return (b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.012 0 0 0.012 0 0] /FontBBox [0 -20 90 70]"
            b" /Resources << >> /CharProcs << " + procs + b" >> /Encoding << /Type /Encoding /Differences ["
            + names + b"] >> /FirstChar %d /LastChar %d /Widths [" % (first, last) + widths + b"] >>")


def tex_bitmap_fonts(path):
    """A T1 roman font with its ligatures and accented letters, and an OT1 italic one whose
    accents TeX sets over their letters, words parted by the kerns of a shown array."""
    roman = afm_advances("NimbusRoman-Regular")
    t1_words = ["L\u2019Ufficio", "verifica", "l\u2019efficacia", "della", "citt\u00e0,", "perch\u00e9",
                "\u00e8", "cos\u00ec."]
    t1 = [tex_codes(w, T1_LIGATURES, {"\u2019": 39}) for w in t1_words]
    # OT1 has no accented letters: the accent (acute 19, grave 18) is set over its letter.
    ot1 = [tex_codes(w, OT1_LIGATURES, {"\u2019": 39, "\u2013": 123}) for w in
           ["Perch", "l\u2019ufficio", "", "fiero,", "2023\u20132024."]]
    letters = {c: roman.get(chr(c), 500) for c in range(32, 256)}
    letters.update({c: 2 * roman["f"] + roman["i"] for c in (30, 14)})
    letters.update({c: roman["f"] + roman["i"] for c in (28, 12)})
    letters.update({c: 2 * roman["f"] for c in (27, 11)})
    letters.update({39: 333, 123: 500, 19: 333, 18: 333})
    accented = {0xE0: "a", 0xE8: "e", 0xE9: "e", 0xEC: "i"}
    letters.update({c: roman[base] for c, base in accented.items()})
    # TeX's accent over a letter: a kern centring the accent over it, the accent, a kern back
    # over the accent, the letter.
    wa, we = letters[19], roman["e"]

    def over_e(accent):
        return b"%.1f (\\%03o) %.1f (e)" % (-(we - wa) / 2, accent, (we - wa) / 2 + wa)

    def shown(codes):
        return b"(" + b"".join(b"\\%03o" % c for c in codes) + b")"
    line1 = b" -333 ".join(shown(c) for c in t1)
    line2 = b" -333 ".join([shown(ot1[0]) + b" " + over_e(19), shown(ot1[1]), over_e(18)] + [shown(c) for c in ot1[3:]])
    content = (b"BT /F1 9.96 Tf 72 700 Td [" + line1 + b"] TJ ET\n"
               b"BT /F2 9.96 Tf 72 680 Td [" + line2 + b"] TJ ET\n")
    ot1_codes = {c for w in ot1 for c in w} | {18, 19, ord("e")}
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, bitmap_font({c for w in t1 for c in w}, letters.get)), (11, bitmap_font(ot1_codes, letters.get)),
               (30, stream(b"", b"40 0 0 0 40 60 d1 0 0 40 60 re f"))])


FIXTURES.update({"tex-bitmap-fonts": tex_bitmap_fonts})


# Pages of running text for the paragraphs read from them: a heading, sentences that run on
# past a line beginning with a capital or with "è", a list and a contents page.

TIMES_ROMAN = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"
MEASURE = 432.0  # the width of the running text, points


def set_lines(lines, font, size, left, top, leading, widths, justify):
    """Lines one below the other; a justified line is spread to the measure with Tw."""
    out = b""
    for i, line in enumerate(lines):
        text = line.encode("cp1252")
        tw = 0.0
        if justify[i] and line.count(" "):
            tw = (MEASURE - advance(widths, line, size)) / line.count(" ")
        escaped = text.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
        out += b"BT /%s %g Tf %.4f Tw 1 0 0 1 %g %g Tm (%s) Tj ET\n" % (
            font, size, tw, left, top - i * leading, escaped)
    return out


def running_text(path):
    """A heading; a paragraph whose sentence runs on past a line beginning with a capital; one
    that runs on past a line beginning with "è"; a second heading; a list after a colon."""
    roman, bold = afm_advances("NimbusRoman-Regular"), afm_advances("NimbusRoman-Bold")
    roman.update({"è": roman["e"], "à": roman["a"], "ì": roman["i"], "•": 350})
    body = [
        ("These notes grew out of a short course on data analysis that was first given to", True),
        ("students of statistics in the spring of 1991 by Anna Ferri and Paul K. Jones while at the", True),
        ("University of Bologna. Since then the notes have been revised many times, and the", True),
        ("examples now follow the current release of the programs.", False),
        ("Il museo civico si trova in un palazzo antico nel centro storico della città", True),
        ("è aperto tutti i giorni tranne il lunedì, e la visita guidata dura circa due ore, con", True),
        ("Giulia Conti o Marco Bianchi.", False),
    ]
    content = set_lines(["Preface"], b"F2", 16, 90, 720, 0, bold, [False])
    content += set_lines([l for l, _ in body], b"F1", 11, 90, 690, 13.5, roman, [j for _, j in body])
    content += set_lines(["Getting started"], b"F2", 14, 90, 580, 0, bold, [False])
    listing = [
        ("Before the first session, read the list below and check that every item is at hand:", True),
        ("• A computer with a recent operating system and at least two gigabytes of memory, or", True),
        ("a laptop that can run the course programs", False),
        ("• The sample data files from the course page", False),
        ("• Paper and pen for the exercises", False),
    ]
    content += set_lines([l for l, _ in listing], b"F1", 11, 90, 555, 13.5, roman, [j for _, j in listing])
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, TIMES_ROMAN), (11, TIMES_BOLD)])


def contents_page(path):
    """A contents page: its lines fill the measure with dot leaders and end with a page number,
    Roman in the front matter; the page's own number, Roman, at its foot."""
    roman, bold = afm_advances("NimbusRoman-Regular"), afm_advances("NimbusRoman-Bold")
    entries = [("Foreword", "vii"), ("Preface", "ix"), ("Acknowledgements", "xi"), ("1 Getting started", "1"),
               ("1.1 What you need", "2"), ("1.2 A first session", "4"), ("Appendix A Sample data", "78"),
               ("Index", "90")]
    content = set_lines(["Contents"], b"F2", 16, 90, 720, 0, bold, [False])
    for i, (title, page) in enumerate(entries):
        y = 690 - i * 13.5
        dots = int((MEASURE - advance(roman, title + "  " + page, 11)) / advance(roman, " .", 11))
        leader = " ." * dots
        content += set_lines([title + leader], b"F1", 11, 90, y, 0, roman, [False])
        content += set_lines([page], b"F1", 11, 90 + MEASURE - advance(roman, page, 11), y, 0, roman, [False])
    content += set_lines(["vi"], b"F1", 11, 300, 72, 0, roman, [False])
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, TIMES_ROMAN), (11, TIMES_BOLD)])


FIXTURES.update({"running-text": running_text, "contents-page": contents_page})


# Pages whose paragraphs end or run on where their lines' starts, their places on the page or a
# dot leader say: a list after its lead-in, a heading over a one-line paragraph, a text table, a
# running footer after a sentence that goes on overleaf, brackets and quotes in mid-sentence, an
# index page and a letter that ends with its date.

def moved_down(lines, font, size, left, top, leading):
    """Lines in one text object, each a Td move down from the one before, as word processors
    write them: the page text then has one line break between them however far apart they lie."""
    out, y = b"BT /%s %g Tf %g %g Td" % (font, size, left, top), top
    for text, x, line_top, line_size in lines:
        escaped = text.encode("cp1252").replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
        out += b" /%s %g Tf %g %g Td (%s) Tj" % (font, line_size or size, x - left, line_top - y, escaped)
        left, y = x, line_top
    return out + b" ET\n"


def list_and_heading(path):
    """A lead-in with a colon, three list entries that end in a full stop, then a heading and a
    one-line paragraph set at the leading of the text."""
    roman = afm_advances("NimbusRoman-Regular")
    roman["•"] = 350
    lines = ["The main features of this library are:", "• On-line structure management.",
             "• Off-line structure management with code generation.", "• Distinguished encoding rules.",
             "Limits", "There are no limits for integer values."]
    content = set_lines(lines, b"F1", 11, 90, 700, 13.5, roman, [False] * len(lines))
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES_ROMAN)])


def text_table(path):
    """A paragraph, then a four-column table of offices, names, addresses and regions whose
    rows reach across the measure and end in a word."""
    roman = afm_advances("NimbusRoman-Regular")
    intro = "The offices of the region that answer the public are the following ones in this table."
    rows = [("Ufficio", "Responsabile", "Indirizzo", "Regione"),
            ("Anagrafe centrale", "Mario Rossi", "Via Roma dodici", "Lazio"),
            ("Tributi locali", "Anna Bianchi", "Corso Italia tre", "Toscana"),
            ("Servizi sociali", "Luca Verdi", "Piazza Dante", "Umbria")]
    content = set_lines([intro], b"F1", 11, 90, 700, 0, roman, [True])
    columns = [90, 200, 300, 440]
    for r, row in enumerate(rows):
        for cell, x in zip(row, columns):
            content += set_lines([cell], b"F1", 11, x, 680 - r * 13.5, 0, roman, [False])
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES_ROMAN)])


def footer_mid_sentence(path):
    """Lines whose last sentence goes on overleaf, and a running footer that begins with a
    capital, centred below them in smaller type, each line a Td move down: less than two of the
    footer's lines below the text, so that no empty line parts them in the page text."""
    lines = [("Il programma legge il testo ad alta voce e segna la parola detta sulla pagina, e", 90, 700, 0),
             ("chi ascolta puo fermarlo, tornare indietro di un paragrafo o cambiare la sua velocita di", 90, 686.5, 0),
             ("Manuale utente di Orvane, pagina 12", 230, 671.5, 9)]
    content = moved_down(lines, b"F1", 11, 90, 700, 13.5)
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES_ROMAN)])


def brackets_mid_sentence(path):
    """Justified lines that end inside a sentence, the next one opening with a bracket or a
    quote; then a heading followed by a line that opens with a bracket."""
    roman = afm_advances("NimbusRoman-Regular")
    roman.update({"‘": 333, "’": 333, "è": roman["e"]})
    body = [("Think of data frames as data matrices with one row per observational unit but with", True),
            ("(possibly) both numerical and categorical variables. Many experiments are described", True),
            ("by data frames, and the files that start a session should contain lines of the form", True),
            ("‘name=value’ for every setting that the program is to take from them when it starts and", True),
            ("whenever it is asked to read them again.", False)]
    content = set_lines([l for l, _ in body], b"F1", 11, 90, 700, 13.5, roman, [j for _, j in body])
    italian = [("Esistono anche dei siti in rete dove comporre i documenti, per esempio Overleaf", True),
               ("(https://www.overleaf.com/), a cui è possibile collegarsi per eseguire i programmi del", True),
               ("sistema TeX.", False)]
    content += set_lines([l for l, _ in italian], b"F1", 11, 90, 630, 13.5, roman, [j for _, j in italian])
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES_ROMAN)])


def index_page(path):
    """An index page: entries that begin with a lower-case letter, each with a dot leader to its
    page numbers, one of them on two lines."""
    roman, bold = afm_advances("NimbusRoman-Regular"), afm_advances("NimbusRoman-Bold")
    entries = [("a4", "5"), ("abort", "30"), ("abs", "8, 11, 27"), ("add1", "72"), ("aggregate", "41")]
    content = set_lines(["Index"], b"F2", 16, 90, 720, 0, bold, [False])
    for i, (term, pages) in enumerate(entries):
        y = 690 - i * 13.5
        dots = int((MEASURE - advance(roman, term + "  " + pages, 11)) / advance(roman, " .", 11))
        content += set_lines([term + " ." * dots], b"F1", 11, 90, y, 0, roman, [False])
        content += set_lines([pages], b"F1", 11, 90 + MEASURE - advance(roman, pages, 11), y, 0, roman, [False])
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R /F2 11 0 R >> >>", content,
              [(10, TIMES_ROMAN), (11, TIMES_BOLD)])


def letter_with_date(path):
    """A short letter whose last line is its place and date; the page has no number."""
    roman = afm_advances("NimbusRoman-Regular")
    lines = ["Gentile dottoressa Rossi,", "le scrivo per confermare la visita al museo civico.",
             "Cordiali saluti,", "Mario Bianchi", "Roma, 12 marzo 2024"]
    content = set_lines(lines, b"F1", 11, 90, 700, 20, roman, [False] * len(lines))
    write_pdf(path, b"/Resources << /Font << /F1 10 0 R >> >>", content, [(10, TIMES_ROMAN)])


FIXTURES.update({"list-and-heading": list_and_heading, "text-table": text_table,
                 "footer-mid-sentence": footer_mid_sentence, "brackets-mid-sentence": brackets_mid_sentence,
                 "index-page": index_page, "letter-with-date": letter_with_date})


if __name__ == "__main__":
    main_into(sys.argv[1])
