#!/usr/bin/python3
"""Writes small PDF pages whose paragraphs are read beside pdftotext's lines
(app/pdf/tests/e2e/pdf_paragraphs_peer_e2e.py): sentences that run on into a line that begins
with a figure or a bracket and past an abbreviation's point, a numbered list after its lead-in,
a table whose rows begin in lower case, a list whose bullets are drawn, not typed, an index
without dot leaders in two columns, a two-column article under a title and an abstract set
across both columns, a LaTeX table at its default column gap beside a justified paragraph's
loose line, a reference card with headings between its rows, paragraphs that end in
abbreviation-like words before an indented paragraph, numbered references that end in DOIs,
and slides as LibreOffice Impress and beamer set them.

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


def roman_advances(face="NimbusRoman-Regular"):
    """The face's advances, with the accented letters of Italian as wide as their letters."""
    roman = afm_advances(face)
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


def wrapped(text, widths, size, measure):
    """The text's lines, filled word by word up to the measure."""
    lines, line = [], ""
    for word in text.split():
        longer = (line + " " + word) if line else word
        if line and advance(widths, longer, size) > measure:
            lines.append(line)
            line = word
        else:
            line = longer
    return lines + [line]


def paragraphs_set(paragraphs, font, size, left, top, leading, widths, measure):
    """Paragraphs wrapped and justified to the measure, their last lines left as they end, each
    paragraph's first line indented by one em; answers the content and the baseline below."""
    content = b""
    for text in paragraphs:
        lines = wrapped(text, widths, size, measure - size)
        for i, line in enumerate(lines):
            indent = size if i == 0 else 0
            last = i == len(lines) - 1
            tw = 0.0 if last else (measure - indent - advance(widths, line, size)) / max(1, line.count(" "))
            escaped = line.encode("cp1252").replace(b"(", b"\\(").replace(b")", b"\\)")
            content += b"BT /%s %g Tf %.4f Tw 1 0 0 1 %g %g Tm (%s) Tj ET\n" % (font, size, tw, left + indent, top, escaped)
            top -= leading
    return content, top


def two_columns(path):
    """An article: a title and an abstract across the page, then two columns of two paragraphs
    each, whose lines stand side by side; the page text sets each column after the other, and
    the title after them."""
    roman, bold = roman_advances(), roman_advances("NimbusRoman-Bold")
    title = "Il rumore del traffico in città"
    abstract = ("Sommario. Lo studio misura il rumore del traffico in sei vie del centro nei giorni feriali e "
                "festivi, e lo confronta con i limiti di legge e con le misure di dieci anni fa.")
    content, top = paragraphs_set([abstract], b"F1", 10, 100, 712, 12, roman, 412)
    left = ["Le misure sono state fatte dal primo marzo al trenta aprile, ogni giorno dalle sette del mattino "
            "alle dieci di sera, con quattro fonometri posti sulle facciate delle case.",
            "In ogni via il rumore cresce nelle ore di punta, quando passano gli autobus e i furgoni delle "
            "consegne, e cala dopo le nove di sera."]
    right = ["Nei giorni festivi il rumore resta sotto i limiti quasi ovunque, tranne che nella via del "
             "mercato, dove la domenica mattina passano molte automobili.",
             "Rispetto a dieci anni fa il rumore medio è sceso di tre decibel, soprattutto grazie ai nuovi "
             "autobus elettrici e al limite di trenta chilometri orari."]
    column_top = top - 14
    part, _ = paragraphs_set(left, b"F1", 11, 72, column_top, 13.5, roman, 216)
    content += part
    part, _ = paragraphs_set(right, b"F1", 11, 324, column_top, 13.5, roman, 216)
    content += part
    # The title is drawn last, as some writers add it.
    content += set_lines([title], b"F2", 16, 306 - advance(bold, title, 16) / 2, 740, 0, bold, [False])
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def lower_case_table(path):
    """A paragraph, then a table of expenses whose rows begin in lower case: a name on the left,
    two years' sums right-aligned in their columns."""
    roman = roman_advances()
    intro = "Le spese dell’associazione negli ultimi due anni, in euro, sono riassunte qui di seguito."
    content = set_lines([intro], b"F1", 11, 90, 700, 0, roman, [False])
    rows = [("voce", "2023", "2024"), ("affitto della sede", "6.000", "6.200"),
            ("pulizie e manutenzione", "1.450", "1.380"), ("assicurazione", "820", "845"),
            ("acqua", "12.400", "11.900"), ("energia elettrica", "8.300", "7.950")]
    for r, (name, first, second) in enumerate(rows):
        y = 675 - r * 13.5
        content += set_lines([name], b"F1", 11, 90, y, 0, roman, [False])
        for cell, right in ((first, 400), (second, 480)):
            content += set_lines([cell], b"F1", 11, right - advance(roman, cell, 11), y, 0, roman, [False])
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def drawn_bullets(path):
    """A lead-in ending with a colon, then a list whose bullets are drawn as filled squares, its
    entries beginning in lower case, the second one on two lines; then a closing paragraph."""
    roman = roman_advances()
    content = set_lines(["Il piano approvato dal consiglio comunale fissa questi obiettivi per il 2025:"],
                        b"F1", 11, 90, 700, 0, roman, [False])
    entries = [["ridurre i consumi del 20%"],
               ["sostituire le caldaie delle scuole elementari e medie del capoluogo e delle", "frazioni,"
                " che hanno più di trent’anni"],
               ["installare nuovi lampioni a led"]]
    y = 686.5
    for entry in entries:
        content += b"0 g %g %g 3 3 re f\n" % (98, y + 2.5)
        content += set_lines(entry, b"F1", 11, 110, y, 13.5, roman, [False] * len(entry))
        y -= 13.5 * len(entry)
    content += set_lines(["La spesa prevista è di 1.200.000 euro."], b"F1", 11, 90, y, 0, roman, [False])
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def index_without_leaders(path):
    """An index in two columns as LaTeX sets it: entries in lower case followed by a comma and
    their pages, one entry's pages going on in the next line."""
    roman = roman_advances()
    columns = [["abs, 38", "acos, 38", "acosh, 38", "airy, 38", "angles, 122, 167", "arrow, 63, 66, 128, 129, 130,",
                "131, 179", "autoscale, 31, 130, 131"],
               ["back, 52", "background, 51", "bars, 58, 59, 133", "besj0, 38", "besj1, 38", "binary, 103",
                "border, 134, 135", "boxes, 64"]]
    content = set_lines(["Index"], b"F2", 16, 90, 730, 0, roman_advances("NimbusRoman-Bold"), [False])
    for x, entries in zip((90, 320), columns):
        content += set_lines(entries, b"F1", 10, x, 700, 12, roman, [False] * len(entries))
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def justified(lines, font, size, left, top, leading, widths, measure):
    """Lines spread to the measure with Tw, the first set in by indent where it is a pair
    (indent, text); answers the content."""
    content = b""
    for line in lines:
        indent, text = line if isinstance(line, tuple) else (0, line)
        tw = (measure - indent - advance(widths, text, size)) / max(1, text.count(" "))
        escaped = text.encode("cp1252").replace(b"(", b"\\(").replace(b")", b"\\)")
        content += b"BT /%s %g Tf %.4f Tw 1 0 0 1 %g %g Tm (%s) Tj ET\n" % (font, size, tw, left + indent, top, escaped)
        top -= leading
    return content


def latex_tabular(path):
    """A LaTeX tabular at its default column gap (two column separations, 12 points, in 12
    point type) whose rows begin in lower case: a name left-aligned, two years' sums flush right
    in their columns; the widest name's row and the row after it have no gap wider than 14
    points. Then a justified paragraph with a loose line, its blanks as wide."""
    roman = roman_advances()
    content = set_lines(["Le spese dell’associazione negli ultimi due anni, in euro, sono riassunte qui."], b"F1", 12, 90, 700,
                        0, roman, [False])
    rows = [("voce", "2023", "2024"), ("affitto della sede", "6.000", "6.200"),
            ("riscaldamento e acqua", "4.300", "4.150"), ("pulizie e giardinaggio", "1.450", "1.380"),
            ("assicurazione", "820", "845")]
    names = max(advance(roman, r[0], 12) for r in rows)
    first = 96 + names + 12 + max(advance(roman, r[1], 12) for r in rows)
    second = first + 12 + max(advance(roman, r[2], 12) for r in rows)
    for r, (name, one, two) in enumerate(rows):
        y = 680 - r * 14.5
        content += set_lines([name], b"F1", 12, 96, y, 0, roman, [False])
        for cell, right in ((one, first), (two, second)):
            content += set_lines([cell], b"F1", 12, right - advance(roman, cell, 12), y, 0, roman, [False])
    content += justified(["La tabella non comprende le spese per le attività dei soci, che sono",
                          "sostenute direttamente dai partecipanti",
                          "e non passano per il bilancio dell’associazione, come stabilito dallo statuto."],
                         b"F1", 12, 90, 590, 14.5, roman, 432)
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def reference_card(path):
    """A reference card: bold headings, then rows of a command (left column) and what it does
    (a column set at one left edge), beginning in lower case; a heading between rows."""
    roman, bold = roman_advances(), roman_advances("NimbusRoman-Bold")
    sections = [("Moving Around", [("C-f", "move forward one character"), ("C-b", "move back one character"),
                                   ("M-f", "move forward one word")]),
                ("Node Selection in Info", [("n", "select the next node"), ("p", "select the previous node"),
                                            ("u", "select the up node")]),
                ("Moving within a node", [("SPC", "scroll forward"), ("DEL", "scroll reverse")])]
    content, y = b"", 720
    for heading, rows in sections:
        content += set_lines([heading], b"F2", 9, 72, y, 0, bold, [False])
        y -= 11
        for key, what in rows:
            content += set_lines([key], b"F1", 8, 72, y, 0, roman, [False])
            content += set_lines([what], b"F1", 8, 108, y, 0, roman, [False])
            y -= 9.5
        y -= 6
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def abbreviation_endings(path):
    """Justified paragraphs, each but the first set in by a first-line indent, that end on a full
    line with "Carlo V.", "et al." and "size n."; in the second, "et al." ends a line inside
    its sentence and the next line goes on."""
    roman = roman_advances()
    lines = ["La biblioteca conserva una raccolta di lettere e di documenti che vanno dal regno",
             "di Ferdinando il Cattolico, re di Spagna, fino alla morte dell’imperatore Carlo V.",
             (11, "Le lettere furono studiate per la prima volta nel secolo scorso da Rossi et al."),
             "as reported in the catalogue, and later by the staff of the library, confirmed",
             "by the second edition of the catalogue that was written by Bianchi and Verdi et al.",
             (11, "The algorithm reads every record once and keeps only a small table in memory, so"),
             "its running time and the room it takes are at most linear in the input size n.",
             (11, "In the next section we show that no algorithm can do better than this.")]
    content = justified(lines[:-1], b"F1", 11, 90, 700, 13.5, roman, 376)
    content += set_lines([lines[-1][1]], b"F1", 11, 101, 700 - 7 * 13.5, 0, roman, [False])
    write_pdf(path, FONTS, content, FONT_OBJECTS)


def numbered_references(path):
    """A heading, then references as LaTeX's bibliography sets them: a label "[n]" at the left,
    the entry's lines at one left edge after it, each entry ending in a DOI or pages."""
    roman, bold = roman_advances(), roman_advances("NimbusRoman-Bold")
    content = set_lines(["References"], b"F2", 14, 90, 720, 0, bold, [False])
    entries = [["A. Rossi and B. Bianchi. Reading aloud in the primary school: a study of two",
                "classes. Journal of Italian Reading, 12(3):45–67, 2019. doi:10.1000/jir.2019.12345678"],
               ["C. Verdi. A second look at listening while reading. Reading Research Quarterly,",
                "41:101–133, 2021. doi:10.1000/rrq.2021.87654321"],
               ["D. Neri, E. Gialli and F. Blu. Text to speech for readers with dyslexia. In Proceedings",
                "of the Conference on Reading, pages 12–19, 2022"]]
    y = 695
    for n, entry in enumerate(entries, start=1):
        content += set_lines(["[%d]" % n], b"F1", 10, 90, y, 0, roman, [False])
        content += justified(entry[:-1], b"F1", 10, 112, y, 12, roman, 410)
        content += set_lines(entry[-1:], b"F1", 10, 112, y - 12 * (len(entry) - 1), 0, roman, [False])
        y -= 12 * len(entry) + 4
    write_pdf(path, FONTS, content, FONT_OBJECTS)


IMPRESS_SLIDE = (793.7, 446.46)


def impress_slide(path):
    """A slide as LibreOffice Impress saves it: each line in its own q ... Q text object, moved
    to before its font is set; bullets in smaller type before wrapped entries, a sub-entry with
    an en dash."""
    roman = roman_advances()
    roman["–"] = 500
    content = b"q 0 0 0 rg BT 208.29 376.157 Td /F2 44 Tf (Il progetto di lettura) Tj ET Q\n"
    entries = [(39.7, 60.1, 11.5, "•", 25.6, ["Leggere ad alta voce ogni giorno un capitolo del libro",
                                              "scelto insieme alla classe"]),
               (39.7, 60.1, 11.5, "•", 25.6, ["Discutere in gruppo i personaggi"]),
               (73.7, 94.1, 10.1, "–", 22.4, ["come cambiano dall’inizio alla fine del libro,",
                                              "capitolo dopo capitolo"]),
               (39.7, 60.1, 11.5, "•", 25.6, ["ogni studente tiene un quaderno di lettura"])]
    y = 318.755
    for mark_x, text_x, mark_size, mark, size, lines in entries:
        content += b"q 0 0 0 rg BT %g %.3f Td /F1 %g Tf (%s) Tj ET Q\n" % (mark_x, y + 6.1, mark_size,
                                                                          mark.encode("cp1252"))
        for line in lines:
            content += b"q 0 0 0 rg BT %g %.3f Td /F1 %g Tf (%s) Tj ET Q\n" % (text_x, y, size, line.encode("cp1252"))
            y -= 1.12 * size
        y -= 5.7
    write_pdf(path, FONTS, content, FONT_OBJECTS, IMPRESS_SLIDE)


def beamer_slide(path):
    """A beamer frame whose list's bullets are drawn squares: entries 16.5 points apart, an
    entry's wrapped lines 12 apart; the longest entry the slide's widest line, then an entry
    that begins with a capital; a sub-entry set in, in smaller type."""
    roman, bold = roman_advances(), roman_advances("NimbusRoman-Bold")
    content = set_lines(["Un elenco"], b"F2", 14.35, 8.5, 250.9, 0, bold, [False])
    entries = [(50.2, 10.9, ["Prima voce breve"]),
               (50.2, 10.9, ["Questa voce lunga occupa la riga dell’elenco della pagina"]),
               (50.2, 10.9, ["Dopo la voce lunga"]),
               (50.2, 10.9, ["una voce che va a capo perché è davvero molto lunga e non",
                             "sta in una sola riga della pagina"]),
               (72.0, 9.96, ["sotto-voce della quarta"])]
    y = 172.6
    for left, size, lines in entries:
        content += b"0 0 0.7 rg %g %g %g %g re f 0 g\n" % (left - 10, y + 1.5, size * 0.45, size * 0.45)
        content += set_lines(lines, b"F1", size, left, y, 11.955, roman, [False] * len(lines))
        y -= 11.955 * (len(lines) - 1) + 16.5
    write_pdf(path, FONTS, content, FONT_OBJECTS, (363, 272))


FIXTURES = {"running-on": running_on, "two-columns": two_columns, "lower-case-table": lower_case_table,
            "drawn-bullets": drawn_bullets, "index-without-leaders": index_without_leaders,
            "latex-tabular": latex_tabular, "reference-card": reference_card,
            "abbreviation-endings": abbreviation_endings, "numbered-references": numbered_references,
            "impress-slide": impress_slide, "beamer-slide": beamer_slide}


def main_into(folder):
    write_fixtures(folder, FIXTURES)


if __name__ == "__main__":
    main_into(sys.argv[1])
